#pragma once

#include "frame/ui/AppCoreForms.h"

#include <memory>

namespace Ui {
class PortalNameDialog;
}

namespace qs {

// A plain dialog for one new name of a portal folder or file. OK is enabled
// only for a name the portal accepts.
class PortalNameDialog : public TEscForm {
    Q_OBJECT
public:
    // With AKeepExtension the extension of AOldName is shown read-only and
    // stays on the new name.
    PortalNameDialog(QWidget* AOwner, const QString& ACaption, const QString& AOldName, bool AKeepExtension);
    ~PortalNameDialog() override;

    // The name as it would be sent (trimmed, extension added back).
    QString newName() const;

private:
    void updateOK();

    std::unique_ptr<Ui::PortalNameDialog> ui;
    QString FExt;
};

// Asks for a new name; true on OK with a name that differs from AOldName.
// The suite's rename dialog takes this function's place once it exists.
bool AskPortalNewName(QWidget* AOwner, const QString& ACaption, const QString& AOldName, QString& ANewName,
                      bool AKeepExtension = false);

} // namespace qs
