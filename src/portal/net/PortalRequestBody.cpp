/*
 * Serves a request body as an ordered list of pieces, each either bytes held in memory or a file
 * opened at append time and read as the request goes out. readData hands them out in turn, with
 * m_current and m_offset keeping the place between calls, until the total measured at append time
 * is used up. Every piece is appended before the device is opened and read. multipartFileBody puts
 * one file between a multipart header and trailer, so an upload streams from disk.
 */
#include "portal/net/PortalRequestBody.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstring>

namespace qs {

namespace {

// A file name inside a quoted header parameter.
QByteArray quotedFileName(const QString& name)
{
    // Backslash and quote are escaped and line breaks dropped, so a name with a quote or a line
    // break cannot close the filename parameter early or start a new header line.
    QByteArray out = name.toUtf8();
    out.replace('\\', "\\\\");
    out.replace('"', "\\\"");
    out.replace('\r', "");
    out.replace('\n', "");
    return out;
}

} // namespace

SendOnceBody::SendOnceBody(QObject* parent) : QIODevice(parent) {}

SendOnceBody::~SendOnceBody() = default;

void SendOnceBody::appendBytes(const QByteArray& bytes)
{
    Piece p;
    p.bytes = bytes;
    p.size = bytes.size();
    m_total += p.size;
    m_pieces.push_back(std::move(p));
}

bool SendOnceBody::appendFile(const QString& path, QString* error)
{
    Piece p;
    p.file = std::make_unique<QFile>(path);
    if (!p.file->open(QIODevice::ReadOnly)) {
        if (error)
            *error = p.file->errorString();
        return false;
    }
    p.size = p.file->size();
    m_total += p.size;
    m_pieces.push_back(std::move(p));
    return true;
}

bool SendOnceBody::open(OpenMode mode)
{
    if (mode != QIODevice::ReadOnly)
        return false;
    return QIODevice::open(mode);
}

qint64 SendOnceBody::readData(char* data, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize && m_current < m_pieces.size()) {
        Piece& p = m_pieces[m_current];
        // Never past the piece's measured size: a file that grew since it was appended sends only
        // the promised bytes.
        const qint64 want = std::min(maxSize - done, p.size - m_offset);
        qint64 got = 0;
        if (want > 0) {
            if (p.file) {
                got = p.file->read(data + done, want);
                // A file that shrank since it was measured: the promised
                // length cannot be kept, so the request must fail.
                if (got <= 0)
                    return done > 0 ? done : -1;
            } else {
                std::memcpy(data + done, p.bytes.constData() + m_offset,
                            static_cast<std::size_t>(want));
                got = want;
            }
        }
        done += got;
        m_offset += got;
        // An empty piece, such as the empty body of a DELETE, has want 0 and is passed over here.
        if (m_offset >= p.size) {
            ++m_current;
            m_offset = 0;
        }
    }
    m_read += done;
    // End of data is reported only once the whole total has gone out, not on a call that merely
    // moved nothing.
    if (done == 0 && m_read >= m_total)
        return -1;
    return done;
}

std::unique_ptr<SendOnceBody> multipartFileBody(const QString& path, QByteArray* contentType,
                                                QString* error)
{
    // A random 64-bit number in hex makes the boundary unlikely to turn up inside the file's
    // bytes.
    const QByteArray boundary =
        "----qsBoundary" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    auto body = std::make_unique<SendOnceBody>();
    body->appendBytes("--" + boundary +
                      "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                      quotedFileName(QFileInfo(path).fileName()) +
                      "\"\r\nContent-Type: application/octet-stream\r\n\r\n");
    if (!body->appendFile(path, error))
        return nullptr;
    body->appendBytes("\r\n--" + boundary + "--\r\n");
    *contentType = "multipart/form-data; boundary=" + boundary;
    return body;
}

} // namespace qs
