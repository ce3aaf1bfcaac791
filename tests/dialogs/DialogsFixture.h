#pragma once

// The process's data model on a temporary data folder, as the dialogs reach
// it through GetNamings, GetCustomLists and GetPOLData.
#include "data/core/DataCore.h"
#include "data/core/DataModel.h"
#include "data/core/Users.h"
#include "data/naming/Namings.h"
#include "data/store/ItemTypes.h"
#include "dialogs/SaveOutcomeBox.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <QDialog>
#include <QLabel>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace qs::test {

class DialogsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataModelBuilder().user(QStringLiteral("alice")).sharedDir().groups({1}).initialize();
    }
    void TearDown() override { FreeData(); }

    // The sixteen group slots in the shared folder, as an administrator
    // editing a group's settings has them.
    static void loadGroups()
    {
        GetDataCore().SetSharedDir(tempPath(QStringLiteral("shared")));
        GetDataModel().Groups().LoadGroups();
    }

    // Another suite program on the same data and shared folders, with its
    // own data model: what it loads and saves meets what this one holds.
    static std::unique_ptr<DataModel> otherProgram()
    {
        return DataModelBuilder().user(QStringLiteral("alice")).sharedDir().groups({1}).build();
    }

    // What other programs did to an item this one has loaded since: one
    // saved a change, or deleted it; or two saved a change each, the
    // second told the first got ahead and saving over it next time; or one
    // saved a change under another name; or one deleted it and added
    // another item, which took its ID and so its file.
    enum class Stale { Changed, Deleted, ThreePrograms, Renamed, Replaced };
    static const char* staleName(Stale AHow)
    {
        switch (AHow) {
        case Stale::Changed:
            return "changed";
        case Stale::Deleted:
            return "deleted";
        case Stale::ThreePrograms:
            return "three programs";
        case Stale::Renamed:
            return "renamed";
        case Stale::Replaced:
            return "replaced";
        }
        return "";
    }
    // The name of the other item of Renamed and Replaced.
    static QString otherName(const QString& AName) { return QStringLiteral("Tax ") + AName; }
    // The box that OK on the stale item AName shows.
    static QString staleBox(Stale AHow, const QString& AName)
    {
        const QString named = u'"' + AName + u'"';
        switch (AHow) {
        case Stale::Changed:
        case Stale::ThreePrograms:
            return SaveOutcomeText::Changed.arg(named);
        case Stale::Deleted:
            return SaveOutcomeText::Deleted.arg(named);
        case Stale::Renamed:
        case Stale::Replaced:
            break;
        }
        return SaveOutcomeText::DeletedOrRenamed.arg(named, u'"' + otherName(AName) + u'"');
    }
    // The item named AName of the collection that ALoad loads in a
    // program and returns, made stale as AHow says; AChange is the other
    // programs' change, AAdd adds the item of Replaced to a program's
    // collection under the name given.
    static void makeStale(Stale AHow, const std::function<TDataItems&(DataModel&)>& ALoad,
                          const QString& AName, const std::function<void(TDataItem*)>& AChange,
                          const std::function<void(DataModel&, const QString&)>& AAdd = {})
    {
        std::unique_ptr<DataModel> b = otherProgram();
        std::unique_ptr<DataModel> c = otherProgram();
        TDataItems& bItems = ALoad(*b);
        TDataItems& cItems = ALoad(*c);
        TDataItem* theirs = bItems.GetItem(AName);
        TDataItem* third = cItems.GetItem(AName);
        ASSERT_TRUE(theirs && third);
        if (AHow == Stale::Deleted || AHow == Stale::Replaced) {
            const QString file = theirs->SourceFileName();
            ASSERT_EQ(bItems.DeleteItem(theirs), DeleteOutcome::Deleted);
            if (AHow == Stale::Replaced) {
                AAdd(*b, otherName(AName));
                TDataItem* added = bItems.GetItem(otherName(AName));
                ASSERT_NE(added, nullptr);
                ASSERT_EQ(added->SourceFileName(), file) << "the freed ID taken";
            }
            return;
        }
        AChange(theirs);
        if (AHow == Stale::Renamed)
            theirs->SetName(otherName(AName));
        ASSERT_EQ(bItems.AddUpdateItem(theirs, false, false).kind, SaveOutcome::Kind::Saved);
        if (AHow != Stale::ThreePrograms)
            return;
        AChange(third);
        ASSERT_EQ(cItems.AddUpdateItem(third, false, false).kind, SaveOutcome::Kind::Changed);
        AChange(third);
        ASSERT_EQ(cItems.AddUpdateItem(third, false, false).kind, SaveOutcome::Kind::Saved);
    }

    static TNaming* addNaming(const QString& AExpression, int AContext)
    {
        TRecNaming rec;
        rec.Name = AExpression;
        rec.ContextID = AContext;
        return GetNamings().AddNamingEx(rec, false);
    }

    // The next suite message box must show AText with ACaption; it is answered OK.
    static void expectBox(const QString& AText, const QString& ACaption)
    {
        dialogs().expect(QStringLiteral("frmSuiteMessages"), [AText, ACaption](QDialog& d) {
            EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblMessage"))->text(), AText);
            EXPECT_EQ(d.windowTitle(), ACaption);
            return int(QDialog::Accepted);
        });
    }
};

} // namespace qs::test
