/*
 * Maps typed reads and writes onto registry(), converting between QVariant or QString and
 * RegValue, and builds the fixed-key helpers on top of them. Writes pick a RegValue kind from the
 * type argument, and reads check the stored kind before handing back text. Integers make a round
 * trip through text: RegReadValue formats a 32-bit value as signed decimal and RegReadInteger
 * parses it back. ListRegisteredApplications walks the HKCR Applications sub-keys, expands %NAME%
 * variables in each command and keeps the program path only when that file exists.
 */
#include "frame/MyUtilsRegistry.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace qs {

bool RegWriteValue(RegHive root, const QString& key, const QString& name, const QVariant& value,
                   int type)
{
    RegValue v;
    switch (type) {
    case REG_SZ:
    case REG_MULTI_SZ:  // stored as a plain string, as the suite always did
        v = RegValue::string(value.toString());
        break;
    case REG_EXPAND_SZ:
        v = RegValue::expandString(value.toString());
        break;
    case REG_DWORD: {
        bool ok = false;
        // A QString is trimmed before parsing, so " 42 " is accepted; any other variant goes
        // through its own toLongLong, and ok stays false when it cannot convert.
        const qlonglong n = value.metaType() == QMetaType::fromType<QString>()
                                ? value.toString().trimmed().toLongLong(&ok)
                                : value.toLongLong(&ok);
        // The range admits both signed and unsigned 32-bit numbers, so -1 and 4294967295 both pass
        // and store the same bits after the cast to quint32.
        if (!ok || n < -2147483648LL || n > 4294967295LL)
            return false;
        v = RegValue::dword(static_cast<quint32>(n));
        break;
    }
    default:
        return false;  // nothing written is no success
    }
    return registry().writeValue(root, key, name, v);
}

bool RegWriteString(RegHive root, const QString& key, const QString& name, const QString& value)
{
    return RegWriteValue(root, key, name, value, REG_SZ);
}

bool RegReadValue(RegHive root, const QString& key, const QString& name, QString& text, int type,
                  bool)
{
    const std::optional<RegValue> v = registry().readValue(root, key, name);
    if (!v)
        return false;
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ:
        // Only isString is checked, not the exact type asked for; a DWORD read as a string fails
        // here.
        if (!v->isString())
            return false;
        text = v->data.toString();
        return true;
    case REG_DWORD:
        if (v->type != REG_DWORD)
            return false;
        // The bits are read back as signed, so a stored 4294967295 gives "-1", which
        // RegReadInteger's toInt can parse; the unsigned text would overflow int.
        text = QString::number(static_cast<qint32>(v->data.value<quint32>()));
        return true;
    default:
        // Only existence was checked, and text keeps whatever it held before.
        return true;
    }
}

bool RegReadString(RegHive root, const QString& key, const QString& name, QString& text, bool a64)
{
    return RegReadValue(root, key, name, text, REG_SZ, a64);
}

bool RegReadInteger(RegHive root, const QString& key, const QString& name, int& value, bool a64)
{
    // Zeroed before anything is read, so every false return leaves 0.
    value = 0;
    QString text;
    if (!RegReadValue(root, key, name, text, REG_DWORD, a64))
        return false;
    value = text.toInt();
    return true;
}

bool RegValueExists(RegHive root, const QString& key, const QString& name, bool)
{
    return registry().readValue(root, key, name).has_value();
}

bool RegKeyExists(RegHive root, const QString& key, bool)
{
    return registry().keyExists(root, key);
}

QString RegGetSubKeyNames(RegHive root, const QString& key, bool)
{
    const std::optional<QStringList> names = registry().subKeyNames(root, key);
    return names ? StringList(*names).text() : QString();
}

bool RegDeleteValue(RegHive root, const QString& key, const QString& name, bool)
{
    return registry().deleteValue(root, key, name);
}

bool RegDeleteKey(RegHive root, const QString& key, bool)
{
    return registry().deleteKey(root, key);
}

bool RegKeyExistsHKLM(const QString& key)
{
    return registry().keyExists(HKEY_LOCAL_MACHINE, key);
}

void RegReadStringValue(const QString& key, const QString& name, QString& value, RegHive root)
{
    // The suite reads these into a 1024-byte buffer: 511 characters and the terminator.
    constexpr qsizetype kMaxChars = 1024 / 2 - 1;
    value.clear();
    const std::optional<RegValue> v = registry().readValue(root, key, name);
    if (!v || !v->isString())
        return;
    const QString s = v->data.toString();
    // A string longer than 511 characters leaves value empty rather than truncating it.
    if (s.size() <= kMaxChars)
        value = s;
}

void RegReadStringHKLM(const QString& key, const QString& name, QString& value)
{
    RegReadStringValue(key, name, value, HKEY_LOCAL_MACHINE);
}

void RegReadStringHKCR(const QString& key, const QString& name, QString& value)
{
    RegReadStringValue(key, name, value, HKEY_CLASSES_ROOT);
}

bool RegReadIntegerHKCU(const QString& key, const QString& name, int& value)
{
    return RegReadInteger(HKEY_CURRENT_USER, key, name, value);
}

void RegWriteBinaryHKCU(const QString& key, const QString& name, const QString& hexText)
{
    bool ok = false;
    const QByteArray bytes = HexTextToBytes(hexText, &ok);
    if (ok)
        registry().writeValue(HKEY_CURRENT_USER, key, name, RegValue::binary(bytes));
}

QByteArray HexTextToBytes(const QString& hexText, bool* ok)
{
    auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    };
    QString hex = hexText;
    hex.remove(u',');
    // Two hex digits make one byte, so "1a,ff" becomes "1aff" and then 2 bytes, 26 and 255; with
    // "1af" the size is 1 and the trailing "f" is never read.
    QByteArray bytes(hex.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int hi = digit(hex[2 * i]);
        const int lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            if (ok)
                *ok = false;
            return {};
        }
        // The high digit carries weight 16: 'f' and 'f' give 15*16+15 = 255.
        bytes[i] = static_cast<char>(hi * 16 + lo);
    }
    if (ok)
        *ok = true;
    return bytes;
}

void ResetExplorerPaneSizes()
{
    const QString key = QStringLiteral(
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\CIDOpen\\Modules\\GlobalSettings\\Sizer");
    const QString sizes = QStringLiteral("6e,01,00,00,00,00,00,00,00,00,00,00,0c,03,00,00");
    RegWriteBinaryHKCU(key, QStringLiteral("ReadingPaneSizer"), sizes);
    RegWriteBinaryHKCU(key, QStringLiteral("PreviewPaneSizer"), sizes);
}

int GetAppliedDPI()
{
    int dpi = 0;
    // dpi needs no check here because RegReadInteger sets it to 0 on every failure.
    RegReadIntegerHKCU(QStringLiteral("Control Panel\\Desktop\\WindowMetrics"),
                       QStringLiteral("AppliedDPI"), dpi);
    return dpi;
}

namespace {

// %NAME% replaced by the variable's value; unknown names stay as written.
QString expandEnvironment(const QString& text)
{
    // "[^%]+" stops at the next percent sign, so "%A%%B%" yields two names; "%%" and an unpaired
    // "%" do not match and stay as written.
    static const QRegularExpression var(QStringLiteral("%([^%]+)%"));
    QString out;
    qsizetype last = 0;
    for (auto it = var.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the literal text between the previous match and this one unchanged.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QByteArray name = m.captured(1).toLocal8Bit();
        out += qEnvironmentVariableIsSet(name.constData()) ? qEnvironmentVariable(name.constData())
                                                           : m.captured(0);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// The program a command line starts: up to and with ".exe" when it names
// one; else the quoted first word or the text up to the first blank (our
// programs have no extension). Double quotes are removed.
QString commandProgram(const QString& command)
{
    QString s = command.trimmed();
    // The match is case-insensitive and may lie anywhere: '"C:\Prog\app.EXE" %1' is cut to
    // '"C:\Prog\app.EXE', and the quote is then stripped.
    const qsizetype exe = s.indexOf(QStringLiteral(".exe"), 0, Qt::CaseInsensitive);
    if (exe >= 0) {
        s.truncate(exe + 4);
    } else if (s.startsWith(u'"')) {
        const qsizetype end = s.indexOf(u'"', 1);
        // The search starts at 1, so a found quote gives end > 0; without a closing quote the
        // whole text is kept.
        if (end > 0)
            s.truncate(end);
    } else {
        const qsizetype blank = s.indexOf(u' ');
        if (blank >= 0)
            s.truncate(blank);
    }
    return s.remove(u'"');
}

} // namespace

bool ListRegisteredApplications(StringList& list)
{
    // What a 260-character expansion buffer holds.
    constexpr qsizetype kMaxCommand = 260;
    // A missing key returns false, while a key with no sub-keys returns true and leaves list
    // unchanged.
    const std::optional<QStringList> apps = registry().subKeyNames(HKEY_CLASSES_ROOT, QStringLiteral("\\Applications"));
    if (!apps)
        return false;
    for (const QString& app : *apps) {
        const QString base = QStringLiteral("\\Applications\\") + app;
        std::optional<RegValue> command;
        // Once the open command key exists the loop stops, even when that key holds no string, so
        // edit is tried only when open is absent.
        for (const char* verb : {"\\shell\\open\\command", "\\shell\\edit\\command"}) {
            const QString key = base + QLatin1String(verb);
            if (registry().keyExists(HKEY_CLASSES_ROOT, key)) {
                // Reads the value with the empty name under the command key.
                command = registry().readValue(HKEY_CLASSES_ROOT, key, QString());
                break;
            }
        }
        if (!command || !command->isString())
            continue;
        const QString expanded = expandEnvironment(command->data.toString());
        // An expanded command longer than 260 characters skips the entry entirely instead of being
        // truncated.
        if (expanded.size() > kMaxCommand)
            continue;
        const QString program = commandProgram(expanded);
        const QFileInfo info(program);
        // fileName drops the folder part, so "/opt/x/app" becomes the line "app=/opt/x/app".
        if (!program.isEmpty() && info.isFile())
            list.append(info.fileName() + u'=' + program);
    }
    return true;
}

} // namespace qs
