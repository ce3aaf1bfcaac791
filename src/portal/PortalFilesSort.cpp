#include "portal/PortalFilesSort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>
#include <utility>

namespace qs {

namespace {

// Units past the shared prefix that decide a key's alphabet: as many as a
// key could ever hold (one bit each).
constexpr size_t kAlphabetWindow = 64;
constexpr int kDigitBits = 11;
constexpr quint64 kDigitMask = (quint64(1) << kDigitBits) - 1;
constexpr int kDigitsPerWord = (64 + kDigitBits - 1) / kDigitBits;

// How far ahead the fold asks for a row's text: the texts lie all over the
// heap, and each is read once.
constexpr size_t kPrefetchAhead = 8;

const QString& textOf(const TRecFile& r, int column)
{
    return column == 3 ? r.UploadedName : r.Name;
}

// A unit as the model's comparison (QString::compare without case) sees it,
// given the unit before it: folded by itself, and a surrogate pair's second
// unit as the folded character. A lone surrogate stays as it is (folding
// the whole text would turn it into U+FFFD). That comparison ranks a pair's
// character above every unit that can follow a lone high surrogate, so the
// units after a high surrogate are moved to keep that order within 16 bits:
// E000..FFFF down to DC00..FBFF, a pair's second unit up to FC00..FFFF.
// Only texts that agree up to that high surrogate ever meet there.
char16_t foldUnit(char16_t AUnit, char16_t ALast)
{
    if (!QChar::isHighSurrogate(ALast))
        return char16_t(QChar::toCaseFolded(char32_t(AUnit)));
    if (QChar::isLowSurrogate(AUnit)) {
        const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(ALast, AUnit));
        return char16_t(QChar::lowSurrogate(folded) + 0x2000);
    }
    const char16_t folded = char16_t(QChar::toCaseFolded(char32_t(AUnit)));
    return folded >= 0xE000 ? char16_t(folded - 0x400) : folded;
}

// Size and date keys hold a value beside the text.
template <class Key> constexpr bool kHasValue = requires(Key k)
{
    k.value;
};

template <class Key> quint64 wordOf(const Key& k, int d)
{
    if constexpr (kHasValue<Key>)
        return d < kDigitsPerWord ? k.text : k.value;
    return k.text;
}

template <class Key> bool sameKey(const Key& a, const Key& b)
{
    if constexpr (kHasValue<Key>)
        return a.text == b.text && a.value == b.value;
    return a.text == b.text;
}

} // namespace

void PortalFilesSorter::foldTexts(const QList<TRecFile>& rows, int column)
{
    const size_t n = size_t(rows.size());
    // The buffer keeps its size from sort to sort; only a longer list grows it.
    m_folded.clear();
    m_start.resize(n + 1);
    const bool byValue = column == 1 || column == 2;
    m_value.resize(byValue ? n : 0);
    for (size_t i = 0; i < n; ++i) {
        if (i + kPrefetchAhead < n)
            __builtin_prefetch(textOf(rows[qsizetype(i + kPrefetchAhead)], column).constData());
        const TRecFile& r = rows[qsizetype(i)];
        if (byValue)
            m_value[i] = column == 1 ? r.Size : r.LastModified;
        const QString& text = textOf(r, column);
        const size_t start = m_folded.size();
        m_start[i] = quint32(start);
        // ASCII folds to lower case in place; any other text unit by unit.
        m_folded.resize(start + size_t(text.size()));
        char16_t* out = m_folded.data() + start;
        char16_t last = 0;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            *out++ =
                c < 0x80 ? ((c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c) : foldUnit(c, last);
            last = c;
        }

        // The prefix that all texts so far share, and the units a key could
        // hold past it. When the prefix gets shorter, the units it lost are
        // every earlier text's, so they join the alphabet too.
        const std::u16string_view t = std::u16string_view(m_folded).substr(start);
        if (i == 0) {
            m_rank.assign(0x10000, 0);
            m_common = t.size();
        }
        const std::u16string_view first = std::u16string_view(m_folded).substr(0, m_common);
        size_t same = 0;
        while (same < m_common && same < t.size() && first[same] == t[same])
            ++same;
        for (size_t j = same; j < m_common; ++j)
            m_rank[first[j]] = 1;
        m_common = same;
        const size_t end = std::min(t.size(), m_common + kAlphabetWindow);
        for (size_t j = m_common; j < end; ++j)
            m_rank[t[j]] = 1;
    }
    m_start[n] = quint32(m_folded.size());
}

template <class Key>
std::vector<qint32>& PortalFilesSorter::sortKeys(std::vector<Key>& keys, std::vector<Key>& spare,
                                                 const QList<TRecFile>& rows,
                                                 const std::vector<qint32>& shown, bool descending)
{
    const size_t n = m_start.size() - 1;
    const std::u16string_view all(m_folded);
    const auto text = [&](size_t i) { return all.substr(m_start[i], m_start[i + 1] - m_start[i]); };

    const size_t common = m_common;

    // The alphabet: every unit that a key could hold, ranked 1, 2, ... in
    // code-unit order; 0 stands for "the text ended", which sorts first.
    quint32 letters = 0;
    for (quint32& r : m_rank)
        if (r)
            r = ++letters;
    const int bits = std::max(1, int(std::bit_width(letters)));
    const size_t units = size_t(64 / bits);

    // In the order shown, so that the stable sort keeps it for ties.
    // Descending: the keys' complements in ascending order, for the same
    // reason.
    keys.resize(n);
    for (size_t at = 0; at < n; ++at) {
        const size_t i = shown.empty() ? at : size_t(shown[at]);
        const std::u16string_view t = text(i);
        quint64 packed = 0;
        for (size_t j = 0; j < units; ++j)
            packed = (packed << bits) | (common + j < t.size() ? m_rank[t[common + j]] : 0);
        Key& k = keys[at];
        k.text = descending ? ~packed : packed;
        if constexpr (kHasValue<Key>) {
            const quint64 value = quint64(m_value[i]) ^ (quint64(1) << 63);
            k.value = descending ? ~value : value;
        }
        k.row = qint32(i);
        k.longer = t.size() > common + units ? 1u : 0u;
    }

    // Least significant digit first, text before value; each pass is
    // stable. A digit that all keys share needs no pass.
    constexpr int digits = kHasValue<Key> ? 2 * kDigitsPerWord : kDigitsPerWord;
    constexpr size_t kBuckets = size_t(1) << kDigitBits;
    std::vector<std::array<quint32, kBuckets>> counts(size_t(digits),
                                                      std::array<quint32, kBuckets>{});
    const auto digit = [](const Key& k, int d) {
        return size_t((wordOf(k, d) >> ((d % kDigitsPerWord) * kDigitBits)) & kDigitMask);
    };
    for (const Key& k : keys)
        for (int d = 0; d < digits; ++d)
            ++counts[size_t(d)][digit(k, d)];
    spare.resize(n);
    for (int d = 0; d < digits; ++d) {
        auto& c = counts[size_t(d)];
        if (c[digit(keys[0], d)] == n)
            continue;
        quint32 at = 0;
        for (quint32& slot : c)
            at += std::exchange(slot, at);
        for (const Key& k : keys)
            spare[c[digit(k, d)]++] = k;
        keys.swap(spare);
    }

    // Keys that tie hold the same text as far as they go: where a text goes
    // on, the whole texts decide, and for sizes and dates then the ids.
    const auto before = [&](const Key& a, const Key& b) {
        int c = text(size_t(a.row)).compare(text(size_t(b.row)));
        if (c == 0 && kHasValue<Key>) {
            const qint32 x = rows[a.row].FileID, y = rows[b.row].FileID;
            c = x < y ? -1 : (x > y ? 1 : 0);
        }
        return descending ? c > 0 : c < 0;
    };
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        bool longer = keys[i].longer != 0;
        while (j < n && sameKey(keys[j], keys[i])) {
            longer = longer || keys[j].longer != 0;
            ++j;
        }
        if (j - i > 1 && (longer || kHasValue<Key>))
            std::stable_sort(keys.begin() + qsizetype(i), keys.begin() + qsizetype(j), before);
        i = j;
    }

    m_order.resize(n);
    for (size_t to = 0; to < n; ++to)
        m_order[to] = keys[to].row;
    return m_order;
}

std::vector<qint32>& PortalFilesSorter::order(const QList<TRecFile>& rows,
                                              const std::vector<qint32>& shown, int column,
                                              Qt::SortOrder direction)
{
    if (rows.isEmpty()) {
        m_order.clear();
        return m_order;
    }
    const bool descending = direction == Qt::DescendingOrder;
    foldTexts(rows, column);
    if (column == 1 || column == 2)
        return sortKeys(m_valueKeys, m_valueSpare, rows, shown, descending);
    return sortKeys(m_textKeys, m_textSpare, rows, shown, descending);
}

} // namespace qs
