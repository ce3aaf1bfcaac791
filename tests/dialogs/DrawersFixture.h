#pragma once

// Cabinets with drawers on the test's temporary folders, for the drawer
// list, the drawer dialogs and the drawers window.
#include "DialogsFixture.h"

#include "data/cabinets/Cabinets.h"

#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace qs::test {

class DrawersFixture : public DialogsFixture {
protected:
    // A cabinet of AType in the folder "cabs/<AName>" holding the drawers
    // given as {name, path} pairs.
    static TCabinet* cabinet(const QString& AName, int AType,
                             const QList<QPair<QString, QString>>& ADrawers = {},
                             bool AShared = false)
    {
        TCabinet* c = GetCabinets().AddCabinet(AName, tempPath(QStringLiteral("cabs/") + AName),
                                               AType, AShared);
        for (const auto& [name, path] : ADrawers) {
            TRecDrawer d;
            d.Name = name;
            d.Path = path;
            c->Drawers().append(d);
        }
        GetCabinets().AddUpdateCabinet(c);
        return c;
    }

    // Another program rewrote the cabinet's item file.
    static void changeOnDisk(TCabinet* ACab)
    {
        QFile f(ACab->GetDataFileName());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
    }

    // The next drawer dialog gets AName and APath typed and OK pressed; its
    // result is what the dialog made of that.
    static void answerDrawerDialog(const QString& AName, const QString& APath)
    {
        dialogs().expect(QStringLiteral("frmDrawersAdd"), [AName, APath](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(AName);
            d.findChild<QLineEdit*>(QStringLiteral("edtPath"))->setText(APath);
            d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            return d.result();
        });
    }
};

} // namespace qs::test
