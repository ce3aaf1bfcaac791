#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

namespace qs::test {

// The child named name, of type T, below parent. A missing one fails the
// running case and ends it with an exception, which GoogleTest reports for
// that case alone, instead of a null pointer that takes the whole group down.
template <class T = QWidget> T* child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        ADD_FAILURE() << "no child \"" << name << "\" of the wanted type";
        throw std::runtime_error(std::string("no child ") + name);
    }
    return found;
}

} // namespace qs::test
