#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <vector>

class QFile;

namespace qs {

// A request body that can be read once only. Qt's HTTP layer sends a request
// again after a dropped connection when it can rewind the body; this device
// refuses to rewind, so the repeat fails instead of creating a second folder,
// guest or share. Its size is known up front (the Content-Length header).
class SendOnceBody : public QIODevice {
    Q_OBJECT
public:
    explicit SendOnceBody(QObject* parent = nullptr);
    ~SendOnceBody() override;

    void appendBytes(const QByteArray& bytes);
    // The file is read as the request goes out; false when it cannot be opened.
    bool appendFile(const QString& path, QString* error);
    qint64 totalSize() const { return m_total; }
    bool open(OpenMode mode) override;

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 bytesAvailable() const override
    {
        return (m_total - m_read) + QIODevice::bytesAvailable();
    }
    qint64 size() const override { return m_total; }
    bool atEnd() const override { return m_read >= m_total && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Piece {
        QByteArray bytes;
        std::unique_ptr<QFile> file;
        qint64 size = 0;
    };
    std::vector<Piece> m_pieces;
    std::size_t m_current = 0;
    qint64 m_offset = 0; // within the current piece
    qint64 m_total = 0;
    qint64 m_read = 0;
};

// A multipart/form-data body with the one part "file", streamed from the
// file; the content type (with its boundary) goes to contentType.
std::unique_ptr<SendOnceBody> multipartFileBody(const QString& path, QByteArray* contentType,
                                                QString* error);

} // namespace qs
