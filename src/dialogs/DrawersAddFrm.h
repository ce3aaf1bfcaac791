#pragma once

#include "frame/ui/AppCoreForms.h"

#include <memory>

namespace Ui {
class DrawersAddFrm;
}

namespace qs {

class TCabinet;

// Texts of the drawer editor's refusals.
namespace DrawersAddText {
inline const QString AddCaption = QStringLiteral("Add Drawer");
inline const QString EditCaption = QStringLiteral("Edit Drawer");
inline const QString InvalidName = QStringLiteral("Please enter a valid field name.");
inline const QString InvalidNameCaption = QStringLiteral("Invalid Name");
// %1: the name.
inline const QString NameTaken =
    QStringLiteral("The Drawer \"%1\" already exists. Please enter another name.");
inline const QString NameTakenCaption = QStringLiteral("Drawer Already Exists");
inline const QString LocationRequired = QStringLiteral("You must enter a valid location");
inline const QString LocationRequiredCaption = QStringLiteral("Location Required");
// %1: the location.
inline const QString CannotCreate = QStringLiteral("Could not create the directory:\n\n%1");
inline const QString CannotCreateCaption = QStringLiteral("Could Not Create Director");
inline const QString BrowseTitle = QStringLiteral("Select Location");
} // namespace DrawersAddText

// Edits one drawer of an advanced cabinet: its name and its folder, which
// is created when missing.
class TfrmDrawersAdd : public TEscForm {
    Q_OBJECT
public:
    TfrmDrawersAdd(QWidget* AOwner, TCabinet* ACabinet, const QString& AName, const QString& APath);
    ~TfrmDrawersAdd() override;

    bool ValidateDrawer();
    QString DrawerName() const;
    QString DrawerPath() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refuse(const QString& AText, const QString& ACaption, bool AFocusName);
    void btnBrowseClick();

    std::unique_ptr<Ui::DrawersAddFrm> ui;
    bool FRanOnce = false;
    QString FInitDwrName;
    TCabinet* FCabinet = nullptr;
};

// True on OK; then AName and APath hold the trimmed boxes.
bool AddDrawerDialog(QWidget* AOwner, TCabinet* ACabinet, QString& AName, QString& APath);
bool EditDrawerDialog(QWidget* AOwner, TCabinet* ACabinet, QString& AName, QString& APath);

} // namespace qs
