#pragma once

// The process's data model on a temporary data folder, as the dialogs reach
// it through GetNamings, GetCustomLists and GetPOLData.
#include "data/core/DataCore.h"
#include "data/core/DataModel.h"
#include "data/core/Users.h"
#include "data/naming/Namings.h"
#include "data/store/ItemTypes.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <QDialog>
#include <QLabel>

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
