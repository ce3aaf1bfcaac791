#pragma once

// The settings window over the dialogs fixture, with a component detector
// that answers per component, for the tests of the individual pages.
#include "DialogsFixture.h"

#include "data/core/ComponentDetector.h"
#include "data/core/DataCore.h"
#include "data/settings/Settings.h"
#include "data/settings/SettingsText.h"
#include "dialogs/settings/SettingsPage.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/MyUtilsFiles.h"
#include "support/ChildWidget.h"
#include "support/FakeComponents.h"
#include "support/FakeShell.h"

#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace qs::test {

// The rows of a drop-down list, in order.
inline QStringList comboRows(QComboBox* ABox)
{
    QStringList out;
    for (int i = 0; i < ABox->count(); ++i)
        out << ABox->itemText(i);
    return out;
}

class PageComponents : public FakeComponents {
public:
    void all()
    {
        for (Component c : {Component::WindowsSearch, Component::DtSearch, Component::AdobeViewer,
                            Component::OutsideIn, Component::Outlook})
            installed << c;
    }
};

class SettingsPagesFixture : public DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        GetDataModel().DataCore().SetComponentDetector(&components);
        shell().reset();
    }
    void TearDown() override
    {
        messages().verifyAndReset();
        dialogs().verifyAndReset();
        DialogsFixture::TearDown();
    }

    static TSetsRec request(TSetsGroupTypes AGroup, bool AIsAdmin = false)
    {
        TSetsRec rec;
        rec.GroupType = AGroup;
        rec.IsAdmin = AIsAdmin;
        rec.AdminGroupID = AIsAdmin ? 3 : 0;
        return rec;
    }

    // The common settings as stored text, for whole-record comparisons.
    static QString comText(TCOMData AData) { return COMDataToText(AData); }

    // One round trip per case and variant: the stored values loaded into the
    // page, the record changed behind it, the page saved: the loaded values
    // come back.
    struct RoundTrip {
        TSetsTabTypes tab;
        std::function<void(TCOMData&, int)> set;
    };
    static void expectRoundTrips(const QList<RoundTrip>& ACases)
    {
        for (const RoundTrip& c : ACases) {
            for (int v : {1, 2}) {
                SCOPED_TRACE(testing::Message() << "page " << c.tab << " variant " << v);
                c.set(GetCOMData(), v);
                const QString loaded = comText(GetCOMData());
                TfrmSuiteSettings w(nullptr);
                w.Initialize(request(sgtAll));
                c.set(GetCOMData(), 3 - v);
                w.Page(c.tab)->Save();
                EXPECT_EQ(comText(GetCOMData()), loaded);
            }
        }
    }

    static QString userCOMFile()
    {
        QString text;
        TryLoadTextFile(GetSettings().GetSettingsFileName(itCOMData), text);
        return text;
    }

    // Every deny switch of the policy on.
    static void denyEverything()
    {
        TPOLData& pol = GetPOLData();
        QString text = POLDataToText(pol);
        text.replace(QRegularExpression(QStringLiteral("^(Deny\\w*)=0"),
                                        QRegularExpression::MultilineOption),
                     QStringLiteral("\\1=1"));
        TextToPOLData(text, pol);
    }

    PageComponents components;
};

} // namespace qs::test
