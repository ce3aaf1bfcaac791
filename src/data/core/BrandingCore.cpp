/*
 * Reads branding strings from the machine registry under a key chosen by the app type, one value
 * per branding kind. Only the product name and company have built-in defaults when the value is
 * missing or blank. ShortName is derived from the product name.
 */
#include "data/core/BrandingCore.h"

#include "data/core/DataModel.h"
#include "platform/Registry.h"

namespace qs {

QString BrandingValueName(TBrandingType ABrand)
{
    // Each enum value maps to one registry value name; the trailing empty return covers any value
    // outside the enum.
    switch (ABrand) {
    case brProductName:
        return QStringLiteral("ProductName");
    case brCompany:
        return QStringLiteral("Company");
    case brHomeURL:
        return QStringLiteral("HomeURL");
    case brSupportURL:
        return QStringLiteral("SupportURL");
    case brDownloadURL:
        return QStringLiteral("DownloadURL");
    case brScreenShareURL:
        return QStringLiteral("ScreenShareURL");
    case brUninstallURL:
        return QStringLiteral("UninstallURL");
    }
    return QString();
}

QString TBrandingCore::GetStr(TBrandingType ABrand) const
{
    // One app type has its own key; every other app type, appNone included, reads the general key.
    const QString key = AppType == appVellConvert
                            ? QStringLiteral("Software\\Quillstack\\CvtBranding")
                            : QStringLiteral("Software\\Quillstack\\Branding");
    QString value;
    const std::optional<RegValue> v =
        FModel.registry().readValue(HKEY_LOCAL_MACHINE, key, BrandingValueName(ABrand));
    // Values that are not strings are ignored, and so are values that are blank after trimming.
    if (v && v->isString())
        value = v->data.toString().trimmed();
    if (!value.isEmpty())
        return value;
    // The URL kinds have no default, so they come back empty when the registry holds none.
    switch (ABrand) {
    case brProductName:
        return AppType == appVellConvert ? QStringLiteral("VellConvert")
                                         : QStringLiteral("Quillstack");
    case brCompany:
        return QStringLiteral("Tavrel Technologies");
    default:
        return QString();
    }
}

QString TBrandingCore::ShortName() const
{
    const QString product = ProductName();
    const QString word =
        AppType == appVellConvert ? QStringLiteral("VellConvert") : QStringLiteral("Quillstack");
    // The fixed word must follow a blank anywhere in the product name, with case ignored.
    // Otherwise the full product name is returned, which also covers a name that is just the word.
    if (product.contains(u' ' + word, Qt::CaseInsensitive))
        return word;
    return product;
}

} // namespace qs
