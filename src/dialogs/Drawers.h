#pragma once

#include "data/store/ItemTypes.h"
#include "data/store/SaveOutcome.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QTreeView>

#include <functional>

class QSortFilterProxyModel;
class QWidget;

namespace qs {

class TCabinet;

// Texts of the drawer list's questions and refusals.
namespace DrawersText {
// %1: the drawer's name.
inline const QString RemoveOne =
    QStringLiteral("Are you sure you want to remove the Drawer \"%1\"?");
inline const QString RemoveSelected =
    QStringLiteral("Are you sure you want to remove the selected Drawers?");
inline const QString RemoveCaption = QStringLiteral("Confirm Remove");
inline const QString RemoveAll =
    QStringLiteral("Are you sure you want to remove all the Drawers from this Cabinet?");
inline const QString RemoveAllCaption = QStringLiteral("Confirm Remove All");
inline const QString CouldNotAdd =
    QStringLiteral("Could not add the drawer \"%1\". Please refresh and try again.");
inline const QString CouldNotAddCaption = QStringLiteral("Could Not Add Drawer");
inline const QString CouldNotEdit =
    QStringLiteral("Could not edit the drawer \"%1\". Please refresh and try again.");
inline const QString CouldNotEditCaption = QStringLiteral("Could Not Edit Drawer");
inline const QString CouldNotRemove =
    QStringLiteral("Could not remove the drawer \"%1\". Please refresh and try again.");
inline const QString CouldNotRemoveCaption = QStringLiteral("Could Not Remove Drawer");
inline const QString CouldNotRemoveAll =
    QStringLiteral("Could not remove the drawers. Please refresh and try again.");
inline const QString CouldNotRemoveAllCaption = QStringLiteral("Could Not Remove Drawers");
inline const QString NoPath = QStringLiteral("[..]");
} // namespace DrawersText

// The rows of a drawer list: one copy of a cabinet's drawer record per row,
// in the cabinet's order (the view sorts). Column 0 the name, column 1 the
// folder or "[..]".
class TDrawersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDrawersModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void SetRows(const TRecDrawers& ARows);
    TRecDrawer* Row(int ARow);
    // Tells the views that row data changed in place.
    void RowsChanged();
    void SetHeader(int AColumn, const QString& AText);
    void SetIcon(const QIcon& AIcon) { FIcon = AIcon; }
    // Rows for which AGreyed holds are written in silver.
    void SetGreyed(std::function<bool(const TRecDrawer&)> AGreyed);

private:
    TRecDrawers FRows;
    QStringList FHeaders;
    QIcon FIcon;
    std::function<bool(const TRecDrawer&)> FGreyed;
};

// Runs a tree view as the drawer list of one cabinet and carries out the
// drawer edits. A node is a row index of the tree's model (column 0); an
// invalid node stands for the first selected row.
class THubDrawers {
public:
    THubDrawers(QTreeView* ATree, bool AIsAdmin);
    ~THubDrawers();
    THubDrawers(const THubDrawers&) = delete;
    THubDrawers& operator=(const THubDrawers&) = delete;

    bool IsAdmin() const { return FIsAdmin; }
    void SetIsAdmin(bool AValue) { FIsAdmin = AValue; }
    bool HasChanged() const { return FHasChanged; }
    TCabinet* Cabinet() const { return FCabinet; }
    // Every category of the rows, in the order first met.
    const QStringList& Categories() const { return FCategories; }
    TDrawersModel* Model() const { return FModel; }
    QTreeView* Tree() const { return FTree; }

    void BuildDrawers(TCabinet* ACabinet, const QString& ADrawerName);
    void ClearDrawers() { BuildDrawers(nullptr, QString()); }
    void SelectNode(const QString& ADwrName);
    QModelIndex GetDrawerNode(const QString& ADwrName) const;
    QModelIndex GetSelNode() const;
    // The selected rows in tree order.
    QList<QModelIndex> GetSelNodes() const;
    TRecDrawer* GetDrawerNodeData(const QModelIndex& ANode) const;

    QString GetName(const QModelIndex& ANode = {}) const;
    QString GetPath(const QModelIndex& ANode = {}) const;
    QString GetSuggestedPath(const QModelIndex& ANode = {}) const;
    QString GetPathNodeText(const QModelIndex& ANode = {}) const;

    // The new drawer's name, or "" when nothing was added.
    QString AddDrawer(QWidget* AOwner);
    void EditDrawer(QWidget* AOwner, bool DoSave, const QModelIndex& ANode = {});
    void RemoveSelDrawers(bool AConfirm);
    bool RemoveAllDrawers(QWidget* AOwner);
    void SaveCabinetChanges();

    void ShowDefaultPaths();
    void ClearPath(const QModelIndex& ANode);
    void ClearAllPaths();
    void CreateDrawerList(QStringList& ADrawerList) const;
    void AddCategories(const QString& ACategories);

private:
    QModelIndex node(const QModelIndex& ANode) const;
    void message(const QString& AText, const QString& ACaption) const;
    // A drawer change that was not stored: ARefused when it was refused
    // before its save, else what the save did.
    void notSaved(const SaveOutcome& AOutcome, const QString& ARefused,
                  const QString& ACaption) const;

    TCabinet* FCabinet = nullptr;
    QString FLastCabinetName;
    bool FIsAdmin = false;
    bool FHasChanged = false;
    QPointer<QTreeView> FTree;
    TDrawersModel* FModel = nullptr;
    QSortFilterProxyModel* FSorted = nullptr;
    QStringList FCategories;
};

} // namespace qs
