#pragma once

#include "dialogs/settings/SettingsPage.h"

#include <memory>

namespace Ui {
class SettingsFormatsPage;
}

namespace qs {

// Texts of the Date Formats page's refusals.
namespace FormatsText {
inline const QString Exists = QStringLiteral("The date format you entered already exists.");
inline const QString ExistsCaption = QStringLiteral("Already Exists");
inline const QString Illegal =
    QStringLiteral("You have entered and illegal character for a date format.");
inline const QString IllegalCaption = QStringLiteral("Illegal Character");
inline const QString Empty = QStringLiteral("You must have at least one date format.");
inline const QString EmptyCaption = QStringLiteral("No Items");
} // namespace FormatsText

// The date formats the naming rules offer: a list the user adds to, trims,
// orders and resets to the built-in formats.
class TSettingsFormatsPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsFormatsPage(TfrmSuiteSettings& AForm);
    ~TSettingsFormatsPage() override;

    bool Validate() override { return Validate_Formats(); }

    bool Validate_Formats();
    bool ValidateAddFormat();
    QStringList Formats() const;
    QString InitDateFormats() const { return FInitDateFormats; }

protected:
    void LoadPage() override;
    void SavePage() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnAddClick();
    void btnRemoveClick();
    void btnClearClick();
    void btnUpClick();
    void btnDownClick();
    void btnResetClick();
    void moveSelected(int ADelta);
    void fill(const QString& AText);
    void insertFormat(int ARow, const QString& AFormat);

    std::unique_ptr<Ui::SettingsFormatsPage> ui;
    QWidget* FPanel = nullptr;
    QString FInitDateFormats;
};

} // namespace qs
