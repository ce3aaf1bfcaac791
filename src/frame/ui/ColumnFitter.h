#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>

class QTreeView;

namespace qs {

// Keeps the columns of a tree or list view wide enough for their header and
// the texts they hold, in the view's own font: widths laid out for one font
// at 96 DPI cut texts in a larger font or at another DPI. A column only
// grows, so the view does not jump as its rows change; stretched columns and
// the stretched last one are left to the view; a column the user has sized
// keeps the user's width.
class ColumnFitter : public QObject {
    Q_OBJECT
public:
    // userSized: the columns the user has sized; pass the same set to the
    // next fitter of the same list (a view placed again) to keep them.
    explicit ColumnFitter(QTreeView& view, std::shared_ptr<QSet<int>> userSized = {});

    // Fits now (otherwise it happens after the model's rows change).
    void fit();

private:
    QTreeView& m_view;
    std::shared_ptr<QSet<int>> m_userSized;
    QTimer m_later;
    bool m_fitting = false;
};

} // namespace qs
