#pragma once

#include "frame/ui/AppCoreForms.h"

#include <memory>

namespace Ui {
class CustomListsAddFrm;
}

namespace qs {

class TCustomList;

// Creates or edits one custom list: a name and its values, one per line,
// which may hold naming fields between « and ».
class TfrmCustomListsAdd : public TEscForm {
    Q_OBJECT
public:
    TfrmCustomListsAdd(QWidget* AOwner, const QString& AName, bool AIsAdd, bool AIsAdmin);
    ~TfrmCustomListsAdd() override;

    // Sorts the lines without case under the user's locale, trimmed.
    void SortText();
    // Puts «AName» at the remembered caret of the values box.
    void AddField(const QString& AName);
    bool HasList() const { return FSelList != nullptr; }
    TCustomList* SelList() const { return FSelList; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool NameTaken() const;
    bool ValidateList();
    void btnOKClick();

    std::unique_ptr<Ui::CustomListsAddFrm> ui;
    bool FRanOnce = false;
    bool FIsAdmin = false;
    bool FIsAdd = true;
    QString FInitName;
    TCustomList* FSelList = nullptr;
    int FSelStart = 0;
};

// True on OK; then AName holds the list's trimmed name. A new list is
// shared when AIsAdmin.
bool ShowAddCustomList(QWidget* AOwner, bool AIsAdmin, QString& AName);
// False without a dialog when no list has the name AName.
bool ShowEditCustomList(QWidget* AOwner, bool AIsAdmin, QString& AName);

} // namespace qs
