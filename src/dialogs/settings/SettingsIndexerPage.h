#pragma once

#include "dialogs/settings/SettingsPage.h"
#include "dialogs/settings/SettingsPathChecks.h"

#include <QTime>

#include <memory>

class QLabel;

namespace Ui {
class SettingsIndexerPage;
}

namespace qs {

namespace IndexerText {
inline const QString BrowseTitle = QStringLiteral("Select Root Path for Search Indexes");
inline const QString ChangeRoot = QStringLiteral(
    "You are about to change the location of the root path for your search indexes.\n\n"
    "Do you want to delete your existing indexes before continuing?");
inline const QString ChangeRootCaption =
    QStringLiteral("Change Location? Remove Existing Indexes?");
inline const QString RootRequired = QStringLiteral("You must enter a path to the Index Folder.");
inline const QString RootRequiredCaption = QStringLiteral("Index Folder Required");
// The same questions as for the cabinet and recycle-bin folders.
inline const QString& CreateRoot = PathsText::ConfirmCreate;
inline const QString& CreateRootCaption = PathsText::ConfirmCreateCaption;
inline const QString& CreateFailed = PathsText::CouldNotCreate;
inline const QString& CreateFailedCaption = PathsText::CouldNotCreateCaption;
} // namespace IndexerText

// The DtSearch page: which cabinets the auto indexer takes, its schedule,
// the index roots and the excluded file types. The Search page's load
// fills it, since "Enable DtSearch" can list it later.
class TSettingsIndexerPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsIndexerPage(TfrmSuiteSettings& AForm);
    ~TSettingsIndexerPage() override;

    bool Validate() override { return Validate_Indexer(); }
    bool Validate_Indexer();

    // The status label the agent page copies.
    QLabel* StatusLabel() const override;
    // The hours box's number: 2 when its text is no number.
    int IndexInterval() const;
    // The stored time text read as a time; 2:00 when it does not parse.
    static QTime ParseIndexTime(const QString& AText);

protected:
    void LoadPage() override;
    void SavePage() override;

private:
    void fillCabinets();
    void updateCabinetRows();
    void setAllCabinets(bool AChecked);
    void cbxAutoIndexEnabledClick();
    void updateSchedule();
    void intervalEdited();
    void stepInterval(int ADelta);
    // Browse for the local (false) or network (true) root.
    void browseRoot(bool ANetwork);

    std::unique_ptr<Ui::SettingsIndexerPage> ui;
    QWidget* FPanel = nullptr;
    bool FAllowIndexing = true;
};

} // namespace qs
