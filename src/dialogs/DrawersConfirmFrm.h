#pragma once

#include "frame/ui/AppCoreForms.h"

#include <QStringList>

#include <memory>

namespace Ui {
class DrawersConfirmFrm;
}

namespace qs {

class TCabinet;

// Texts of the drawer creation window.
namespace DrawersConfirmText {
inline const QString CreateOne = QStringLiteral("Create Drawer");
inline const QString CreateMany = QStringLiteral("Create Drawers");
inline const QString Exists = QStringLiteral("Drawer already exists");
inline const QString Pending = QStringLiteral("-");
inline const QString Skipped = QStringLiteral("Skipped: Drawer already exists");
inline const QString InvalidName =
    QStringLiteral("FAILED: Contact name contains invalid characters");
inline const QString Created = QStringLiteral("Success: Drawer created");
inline const QString Failed = QStringLiteral("FAILED: Could not create Drawer");
inline const QString Done = QStringLiteral("Done");
} // namespace DrawersConfirmText

// Lists the chosen contacts of a contact cabinet and creates a drawer
// folder for each below the cabinet's folder, with a result per row.
class TfrmDrawersConfirm : public TEscForm {
    Q_OBJECT
public:
    TfrmDrawersConfirm(QWidget* AOwner, TCabinet* ACabinet, const QStringList& ADrawerList);
    ~TfrmDrawersConfirm() override;

    void UpdateDrawers();
    void CreateDrawers();
    bool HasCreatedDrawers() const { return FHasCreatedDrawers; }
    int Count() const { return FCount; }

    // Closing after drawers were made counts as OK, whichever way it closes.
    void reject() override;

private:
    // The drawer's folder; "" when the name is no single valid folder name.
    QString folderOf(const QString& AName) const;

    std::unique_ptr<Ui::DrawersConfirmFrm> ui;
    QStringList FDrawerList;
    TCabinet* FCabinet = nullptr;
    int FCount = 0;
    bool FHasCreatedDrawers = false;
};

// True when drawers were created (the window closed with OK).
bool ConfirmDrawersDialog(QWidget* AOwner, TCabinet* ACabinet, const QStringList& ADrawerList);

} // namespace qs
