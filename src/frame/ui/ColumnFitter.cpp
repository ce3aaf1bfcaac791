/*
 * Widens a tree view's columns to fit their contents after the model changes. The constructor ties
 * the model's reset, layout, insert and data signals to one zero-interval single-shot timer, so a
 * burst of changes leads to a single fit(). A header handler records each interactive column the
 * user resizes in the shared set, and fit() skips those columns. fit() only ever grows a column.
 * m_fitting marks the resizes fit() makes itself, so the handler does not count them as the
 * user's.
 */
#include "frame/ui/ColumnFitter.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace qs {

ColumnFitter::ColumnFitter(QTreeView& view, std::shared_ptr<QSet<int>> userSized)
    : QObject(&view), m_view(view),
      m_userSized(userSized ? std::move(userSized) : std::make_shared<QSet<int>>())
{
    // Rows come in bursts (a list loading, a folder being read): one fit after each.
    m_later.setSingleShot(true);
    // With interval 0, fit runs once control returns to the event loop, and restarting a pending
    // timer only postpones it, so many signals collapse into one fit.
    m_later.setInterval(0);
    connect(&m_later, &QTimer::timeout, this, &ColumnFitter::fit);
    QAbstractItemModel* model = view.model();
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, &m_later, qOverload<>(&QTimer::start));
        connect(model, &QAbstractItemModel::layoutChanged, &m_later, qOverload<>(&QTimer::start));
        connect(model, &QAbstractItemModel::rowsInserted, &m_later, qOverload<>(&QTimer::start));
        connect(model, &QAbstractItemModel::dataChanged, &m_later, qOverload<>(&QTimer::start));
    }
    connect(view.header(), &QHeaderView::sectionResized, this,
            [this](int column, int oldSize, int newSize) {
                // Hiding and showing a column is no sizing.
                if (!m_fitting && oldSize > 0 && newSize > 0 &&
                    m_view.header()->sectionResizeMode(column) == QHeaderView::Interactive)
                    m_userSized->insert(column);
            });
    // Fits the rows the model already holds, once the event loop runs.
    m_later.start();
}

void ColumnFitter::fit()
{
    QHeaderView* header = m_view.header();
    int last = -1;
    // Walks visual positions from the right to find the rightmost visible column, then keeps its
    // logical index, which is what c is compared with below.
    for (int c = header->count() - 1; c >= 0 && last < 0; --c)
        if (!header->isSectionHidden(header->logicalIndex(c)))
            last = header->logicalIndex(c);
    // Set so that resizeSection below is not recorded as user sizing by the sectionResized
    // handler.
    m_fitting = true;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c) ||
            header->sectionResizeMode(c) != QHeaderView::Interactive || m_userSized->contains(c) ||
            (c == last && header->stretchLastSection()))
            continue;
        const int headerWidth = header->isHidden() ? 0 : header->sectionSizeHint(c);
        // The tree's own measure (public on the base class): its rows' texts, icons and
        // indentation.
        const int want = std::max(
            headerWidth, static_cast<const QAbstractItemView&>(m_view).sizeHintForColumn(c));
        if (want > header->sectionSize(c))
            header->resizeSection(c, want);
    }
    m_fitting = false;
}

} // namespace qs
