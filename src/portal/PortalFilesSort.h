#pragma once

#include "portal/net/PortalRecords.h"

#include <string>
#include <vector>

namespace qs {

// Works out the order of the files list by one of its columns. Texts compare
// case-folded, code unit by code unit, as the model's comparison does (a
// surrogate pair counts as its character there, a lone surrogate as
// itself); sizes and dates compare first by the value, then by name, then
// by id. Rows that compare equal keep the order they had, in either
// direction.
//
// Each row gets one 64-bit key: the first code units past the prefix that
// all texts share, each packed into as few bits as the texts' own alphabet
// needs (digits and a few letters take 4 bits, so 16 units fit). Keys are
// put in order by a stable radix sort, which takes time in step with the
// rows; only rows whose keys tie and whose texts go on past the key are
// compared as texts. The buffers stay for the next sort, so sorting a long
// list again asks the system for no fresh memory (a fresh page costs a
// fault).
class PortalFilesSorter {
public:
    // The rows in order: element `to` of the result is the index in `rows`
    // of the row that is shown at place `to`. `shown` is the order they
    // are shown in now (empty: as they stand in `rows`); ties keep it. The
    // caller may swap the result away for a vector of its own (the next
    // call reuses whatever vector is left).
    std::vector<qint32>& order(const QList<TRecFile>& rows, const std::vector<qint32>& shown,
                               int column, Qt::SortOrder direction);

private:
    // Name and uploader keys; size and date keys hold the value as well.
    struct TextKey {
        quint64 text;   // packed units past the shared prefix
        qint32 row;     // index in the rows
        quint32 longer; // 1: the text goes on past the packed units
    };
    struct ValueKey {
        quint64 text;
        quint64 value; // sign bit flipped, so it orders as unsigned
        qint32 row;
        quint32 longer;
    };
    void foldTexts(const QList<TRecFile>& rows, int column);
    template <class Key>
    std::vector<qint32>& sortKeys(std::vector<Key>& keys, std::vector<Key>& spare,
                                  const QList<TRecFile>& rows, const std::vector<qint32>& shown,
                                  bool descending);

    std::u16string m_folded;      // every row's folded text, one after another
    std::vector<quint32> m_start; // row i's text is [m_start[i], m_start[i + 1])
    std::vector<qint64> m_value;  // row i's size or date
    size_t m_common = 0;          // units at the start that every text shares
    std::vector<quint32> m_rank;  // code unit -> its rank in the alphabet (0: past the end)
    std::vector<TextKey> m_textKeys, m_textSpare; // the radix sort's two halves
    std::vector<ValueKey> m_valueKeys, m_valueSpare;
    std::vector<qint32> m_order;
};

} // namespace qs
