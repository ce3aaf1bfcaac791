#pragma once

#include "platform/StringList.h"

#include <QString>
#include <QStringList>

// The rules that decide in which programs the suite's Save and Open dialogs
// replace the standard ones: an intercept level and a list of programs, each
// switched on or off. The supported programs come from the read-only
// "Filters.ini" shipped with the suite; the user's choices live in
// "Intercepts.ini" in the suite's data folder (UTF-16LE, CR LF), in sections
// that end at an empty line or the next "[" line.
namespace qs {

enum TSAOInterceptLevel {
    ilAll = 0,        // every program in the list
    ilNone = 1,       // none
    ilSome = 2,       // only programs whose entry is switched on
    ilQuillstack = 3, // only the suite's main program
};

// Lines kept sorted without case; a line equal (without case) to one already
// there is not added again. Lines are Name=Value; names compare without case.
class TSortedNameList {
public:
    void clear() { m_list.clear(); }
    // Inserts at its sorted place; false when an equal line is there already.
    bool add(const QString& ALine);
    void addAll(const QStringList& ALines);
    void removeAt(qsizetype i) { m_list.removeAt(i); }
    // Index of the first line named AName; -1 when none.
    qsizetype indexOfName(const QString& AName) const { return m_list.indexOfName(AName); }
    QString nameAt(qsizetype i) const { return m_list.nameAt(i); }
    QString valueAt(qsizetype i) const { return m_list.valueAt(i); }
    // Replaces line i's value and puts the line back at its sorted place.
    void setValueAt(qsizetype i, const QString& AValue);
    qsizetype count() const { return m_list.count(); }
    const QStringList& lines() const { return m_list.lines(); }

private:
    StringList m_list;
};

class TSAOIntercepts {
public:
    // Sets the file paths and loads the level and the lists.
    TSAOIntercepts();
    ~TSAOIntercepts();
    TSAOIntercepts(const TSAOIntercepts&) = delete;
    TSAOIntercepts& operator=(const TSAOIntercepts&) = delete;

    void LoadGeneral();
    void SaveGeneral();
    void LoadIntercepts();
    void SaveIntercepts();
    void LoadUserIntercepts();
    void SaveUserIntercepts();

    // Drops the entry named AExe (without case) from the list; not saved.
    void RemoveIntercept(const QString& AExe);
    // Switches an existing entry on or off and saves the list.
    void UpdateIntercept(const QString& AName, bool Enabled);
    // AName may be a full path ("\" or "/"): only its file name counts.
    bool IsInterceptEnabled(const QString& AName) const;
    // Back to the level from the registry and every supported program on.
    // The sections that other callers keep in the file survive.
    void RestoreDefaults();

    // The caller's free lines of "[Excludes]" and "[UserAdditions]"; loading
    // adds to AList.
    void LoadExcludes(QStringList& AList) const;
    bool SaveExcludes(const QStringList& AList, bool DoReplace) const;
    void LoadUserAdditions(QStringList& AList) const;
    bool SaveUserAdditions(const QStringList& AList, bool DoReplace) const;

    TSAOInterceptLevel InterceptLevel() const { return FInterceptLevel; }
    void SetInterceptLevel(TSAOInterceptLevel ALevel) { FInterceptLevel = ALevel; }
    QString ConfigIniFile() const { return FConfigIniFile; }
    QString UserIniFile() const { return FUserIniFile; }
    // program.exe=1 (on) or program.exe=0 (off).
    TSortedNameList& InterceptList() { return FInterceptList; }
    // The supported program names from "Filters.ini".
    TSortedNameList& SysInterceptList() { return FSysInterceptList; }
    // program.exe=full path, for programs the user added.
    TSortedNameList& UserInterceptList() { return FUserInterceptList; }

private:
    QString FConfigIniFile;
    QString FUserIniFile;
    TSAOInterceptLevel FInterceptLevel = ilAll;
    TSortedNameList FInterceptList;
    TSortedNameList FSysInterceptList;
    TSortedNameList FUserInterceptList;
};

} // namespace qs
