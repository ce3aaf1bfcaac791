#pragma once

#include "data/naming/NamingText.h"
#include "data/store/ItemTypes.h"
#include "frame/ui/AppCoreForms.h"

#include <functional>
#include <memory>

namespace Ui {
class NamingsAddFrm;
}

namespace qs {

class TNaming;

enum TNamingOptionDlg { nodAdd = 0, nodEdit = 1, nodExpBuilder = 2 };

// Lets the user draw an OCR zone; may change the record, AOk on success.
using TOnOCRZoneDlg = std::function<void(TRecNamingZone& ARec, bool& AOk)>;

// Creates or edits one naming option: an expression of text and «fields»,
// files or folders, an increment style and a folder filter. The dialog
// works on a scratch copy of the naming; OK writes it back.
class TfrmNamingsAdd : public TEscForm {
    Q_OBJECT
public:
    TfrmNamingsAdd(QWidget* AOwner, TNaming* ASelNaming, TNamingOptionDlg ADlgType,
                   TOnOCRZoneDlg AOnOCRZoneDlg, bool AIsExpBuilder);
    ~TfrmNamingsAdd() override;

    // The record as the user has it now.
    const TRecNaming& WorkData() const;
    void InsertToken(const QString& AText);
    void InsertSelectedField();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateFieldKinds();
    void ResetFieldOptions();
    void UpdateExample();
    bool ExpressionTaken() const;
    bool ValidateNaming();
    void btnOKClick();
    TRecNamingZone GetZoneRect() const;
    void appendBlank();

    std::unique_ptr<Ui::NamingsAddFrm> ui;
    TNaming* FSelNaming;
    TNaming* FWork; // scratch copy, owned by the naming collection, freed with the dialog
    TRecNaming FRecInitData;
    bool FRanOnce = false;
    TNamingOptionDlg FDlgType;
    bool FIsExpBuilder;
    QString FInitExample, FInitExpression, FInitFolders;
    int FInitContextID = 0;
    QStringList FIncList;
    TOnOCRZoneDlg FOnOCRZoneDlg;
};

// True on OK; the naming then holds the stored record.
bool ShowAddNamingOption(QWidget* AOwner, TNaming* ANaming, TOnOCRZoneDlg AOnOCRZoneDlg = {});
// False without a dialog when no naming has the expression AName; on OK
// AName holds the expression as saved.
bool ShowEditNamingOption(QWidget* AOwner, QString& AName, TOnOCRZoneDlg AOnOCRZoneDlg = {});

} // namespace qs
