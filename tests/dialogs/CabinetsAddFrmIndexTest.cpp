// The cabinet editor's index buttons and its question on a new location,
// on a cabinet that other programs changed, renamed or deleted while the
// window was open: they act only on a cabinet still in its own file, and
// the old index goes only once the cabinet is stored at its new location.
#include "DialogsFixture.h"

#include "data/cabinets/Cabinets.h"
#include "data/settings/Settings.h"
#include "dialogs/CabinetsAddFrm.h"
#include "dialogs/SaveOutcomeBox.h"
#include "frame/AppCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qs {
namespace {

using test::tempPath;

class CabinetIndexButtons : public test::DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        TCOMData& com = GetCOMData();
        com.CabRootPath = tempPath(QStringLiteral("cabs"));
        com.IndexRootPath = tempPath(QStringLiteral("indexes"));
    }

    // A cabinet with an index: its folder holding the indexer's log.
    static TCabinet* indexed(const QString& AName)
    {
        TCabinet* cab = GetCabinets().AddCabinet(AName, tempPath(QStringLiteral("cabs/") + AName),
                                                 ctStandard, false);
        EXPECT_NE(cab, nullptr);
        if (!cab)
            return nullptr;
        QDir().mkpath(cab->IndexPath());
        QFile log(cab->IndexLogFilePath());
        EXPECT_TRUE(log.open(QIODevice::WriteOnly));
        EXPECT_TRUE(cab->HasIndex());
        return cab;
    }

    static void staleCabinet(Stale AHow, const QString& AName)
    {
        makeStale(
            AHow,
            [](DataModel& m) -> TDataItems& {
                m.Cabinets().LoadCabinets();
                return m.Cabinets();
            },
            AName,
            [](TDataItem* theirs) { static_cast<TCabinet*>(theirs)->Data().NoDelete = true; });
    }

    static std::unique_ptr<TfrmCabinetsAdd> open(const QString& AName)
    {
        auto d = std::make_unique<TfrmCabinetsAdd>(nullptr, false, caEdit, AName, QString(), -1);
        d->PrepareForm();
        return d;
    }

    static QPushButton* button(QDialog& d, const char* name)
    {
        return d.findChild<QPushButton*>(QString::fromLatin1(name));
    }
};

// Another program changed, renamed or deleted the cabinet after the window
// showed its index: Yes to "Delete Index" leaves the index and says why.
// Changed, the cabinet is read again and the next Yes deletes its index;
// renamed or deleted, its index is another cabinet's or none, and the
// button is off.
TEST_F(CabinetIndexButtons, DeleteIndexActsOnlyOnACabinetStillInItsFile)
{
    const struct {
        Stale how;
        const QString& box;
        bool offered;
    } cases[] = {
        {Stale::Changed, CabinetsAddText::IndexChanged, true},
        {Stale::Renamed, CabinetsAddText::IndexGone, false},
        {Stale::Deleted, CabinetsAddText::IndexGone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(staleName(c.how));
        const QString name = QStringLiteral("Cab ") + staleName(c.how);
        TCabinet* cab = indexed(name);
        ASSERT_NE(cab, nullptr);
        const QString index = cab->IndexPath();
        auto d = open(name);
        ASSERT_TRUE(button(*d, "btnDeleteIndex")->isEnabled());
        staleCabinet(c.how, name);
        if (HasFatalFailure())
            return;

        const QString question = CabinetsAddText::DeleteIndex.arg(name);
        test::messages().expect(question, IDYES, CabinetsAddText::DeleteIndexCaption);
        test::messages().expect(c.box.arg(name), IDOK, CabinetsAddText::IndexLeftCaption);
        button(*d, "btnDeleteIndex")->click();
        test::messages().verifyAndReset();
        EXPECT_TRUE(QFileInfo::exists(index));
        EXPECT_EQ(button(*d, "btnDeleteIndex")->isEnabled(), c.offered);
        if (!c.offered) {
            EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("lblIndexPath"))->text(),
                      QStringLiteral("Index Path:  [Index Not Available]"));
            continue;
        }
        test::messages().expect(question, IDYES, CabinetsAddText::DeleteIndexCaption);
        button(*d, "btnDeleteIndex")->click();
        test::messages().verifyAndReset();
        EXPECT_FALSE(QFileInfo::exists(index));
    }
}

// Another program changed or renamed the cabinet after the window read it,
// and the user moves it, answering Yes to losing the index. OK saves
// nothing and says so: the index stays. Changed, the next OK asks again and
// moves the cabinet, and only then its index goes. Renamed, the index is
// the renamed cabinet's: the next OK makes the cabinet anew without asking,
// and that index stays.
TEST_F(CabinetIndexButtons, ANewLocationDeletesTheIndexOnlyOnceTheCabinetIsStoredThere)
{
    for (const Stale how : {Stale::Changed, Stale::Renamed}) {
        SCOPED_TRACE(staleName(how));
        const QString name = QStringLiteral("Cab ") + staleName(how);
        TCabinet* cab = indexed(name);
        ASSERT_NE(cab, nullptr);
        const QString index = cab->IndexPath();
        auto d = open(name);
        staleCabinet(how, name);
        if (HasFatalFailure())
            return;
        const QString moved = tempPath(QStringLiteral("moved/") + name);
        d->findChild<QLineEdit*>(QStringLiteral("edtPath"))->setText(moved);
        const auto answerYes = [] {
            test::dialogs().expect(QStringLiteral("frmSuiteMessages"), [](QDialog& box) {
                EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("lblMessage"))->text(),
                          CabinetsAddText::PathChange);
                return int(mrYes);
            });
        };

        answerYes();
        test::messages().expect(staleBox(how, name), IDOK, SaveOutcomeText::ChangedCaption);
        button(*d, "btnOK")->click();
        test::dialogs().verifyAndReset();
        test::messages().verifyAndReset();
        EXPECT_NE(d->result(), QDialog::Accepted);
        EXPECT_TRUE(QFileInfo::exists(index));
        EXPECT_EQ(button(*d, "btnDeleteIndex")->isEnabled(), how == Stale::Changed);

        if (how == Stale::Changed)
            answerYes();
        button(*d, "btnOK")->click();
        test::dialogs().verifyAndReset();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(QFileInfo::exists(index), how == Stale::Renamed);
        const TCabinet* saved = GetCabinets().Get_Item(name);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->StoredPath(), moved);
    }
}

} // namespace
} // namespace qs
