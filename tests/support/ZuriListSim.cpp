/*
 * Plays the server side of a framed protocol over local TCP, with an in-memory SQLite table behind
 * it, so a client can be tested against both regular answers and staged failures. readFrames cuts
 * incoming bytes into frames, handle answers them through send and write, and flush spreads out
 * pieces that must arrive separately. The cues a test sets wait in Impl until the traffic uses
 * them up. One client is served at a time, by signals and timers, so the thread's event loop has
 * to run for anything to be answered.
 */
#include "tests/support/ZuriListSim.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

#include <deque>
#include <optional>

namespace bn::test {

namespace {
// The tokens are eight bytes long: readFrames cuts them at that width, and receivedText drops the
// first five characters, leaving "ACK" here.
constexpr char kACK[] = "VaNtUACK";
constexpr char kCAN[] = "VaNtUCAN";
constexpr char kERR[] = "VaNtUERR";
constexpr char kRIG[] = "VaNtURIG";
constexpr char kEOT[] = "VaNtUEOT";
constexpr char kCMD[] = "VaNtUCMD";
} // namespace

// The length counts token and payload in UTF-8 bytes, without its own four, highest byte first. An
// ACK with "1.2" has a body of 8 + 3 = 11 bytes, so the frame starts with 00 00 00 0B and is 15
// bytes long.
QByteArray ZuriListSim::frame(const char* token, const QString& payload) {
    const QByteArray body = QByteArray(token) + payload.toUtf8();
    const auto n = static_cast<quint32>(body.size());
    QByteArray out;
    out.append(char(n >> 24)).append(char((n >> 16) & 0xFF)).append(char((n >> 8) & 0xFF)).append(char(n & 0xFF));
    return out + body;
}

class ZuriListSim::Impl {
public:
    QTcpServer server;
    // Becomes null by itself when the socket is deleted, so the checks on it never meet a dangling
    // pointer.
    QPointer<QTcpSocket> client;
    int connections = 0;
    QByteArray in;
    QSqlDatabase db;
    QString program = QStringLiteral("ZuriList");
    QString version = QStringLiteral("1.2");
    int rowsPerFrame = 1;
    QList<Received> received;
    bool keepReceived = true;
    std::function<void(const Received&)> onReceived;

    // Cues.
    int silence = 0;
    // Optional, so that an empty text still counts as a cue.
    std::optional<QString> err;
    bool can = false;
    bool drop = false;
    QList<int> split;
    // Compared with rigSent, which is never negative: -1 means no cue, and 0 ends the selection
    // before its first data frame.
    int cancelAfter = -1;
    int errAfter = -1;
    QString errAfterText;

    // The selection under way.
    enum class Sel { None, AwaitFld, Sending } sel = Sel::None;
    // The whole result, already formatted when the SEL arrives, so later changes to the table do
    // not reach a selection under way.
    QStringList rows;
    int nextRow = 0;
    // Counts frames, not rows; the two differ when rowsPerFrame is above 1.
    int rigSent = 0;

    // Pieces waiting to be written in later turns of the event loop.
    std::deque<QByteArray> pending;
    // Stays true after the last piece until a timer turn finds the queue empty. Meanwhile write()
    // queues new bytes, which would otherwise overtake the waiting ones.
    bool flushing = false;

    Impl() {
        // Connection names are shared by the whole process, so a unique one lets several
        // simulators live side by side.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                       QStringLiteral("zurilist-") + QUuid::createUuid().toString(QUuid::Id128));
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        QSqlQuery(db).exec(QStringLiteral(
            "CREATE TABLE lista (codice TEXT, subcode1 TEXT, subcode2 TEXT, barcode TEXT, descrizione TEXT, "
            "qta REAL, price REAL, real_price REAL)"));
        // Port 0 lets the system choose a free port, which port() then reports.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] { accept(); });
    }
    ~Impl() {
        if (client) client->abort();
        const QString name = db.connectionName();
        db.close();
        // Gives up the last handle, as removeDatabase requires. The name is read earlier because
        // this empty object no longer has it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    void accept() {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            // A new connection pushes out the old one, and its unfinished frame and selection are
            // forgotten. Unused cues stay and act on the new client.
            if (client) client->abort();
            client = s;
            ++connections;
            in.clear();
            sel = Sel::None;
            // Turns off the joining of small packets, which could undo a split.
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            // A socket that was pushed out still exists, so its late signals are told apart by
            // comparing it with `client`.
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                if (s == client) readFrames();
            });
        }
    }

    void write(const QByteArray& bytes) {
        if (!client) return;
        // Sizes are cut from the front and the remainder forms a last piece: 15 bytes with sizes 2
        // and 5 leave as 2, 5 and 8. The cue serves one write.
        if (!split.isEmpty()) {
            qsizetype at = 0;
            for (int size : std::as_const(split)) {
                if (at >= bytes.size()) break;
                pending.push_back(bytes.mid(at, size));
                at += size;
            }
            if (at < bytes.size()) pending.push_back(bytes.mid(at));
            split.clear();
        } else if (!pending.empty() || flushing) {
            pending.push_back(bytes);
        } else {
            client->write(bytes);
            return;
        }
        if (!flushing) flush();
    }

    void flush() {
        if (pending.empty() || !client) {
            flushing = false;
            return;
        }
        flushing = true;
        client->write(pending.front());
        client->flush();
        pending.pop_front();
        // The pause gives the client time to read each piece on its own. With the socket as
        // context, the timer is dropped if the socket is deleted.
        QTimer::singleShot(15, client, [this] { flush(); });
    }

    void send(const char* token, const QString& payload = QString()) { write(ZuriListSim::frame(token, payload)); }

    void readFrames() {
        const qint64 count = client->bytesAvailable();
        if (count <= 0) return;
        const qsizetype at = in.size();
        in.resize(at + count);
        // Cuts the buffer back to what read() really delivered; an error, -1, counts as nothing.
        in.resize(at + std::max<qint64>(0, client->read(in.data() + at, count)));
        while (in.size() >= 4) {
            const auto* p = reinterpret_cast<const unsigned char*>(in.constData());
            const quint32 n = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
            // The frame is incomplete: its bytes stay in `in` until the next readyRead.
            if (in.size() < qsizetype(n) + 4) return;
            Received r;
            r.bytes = in.left(qsizetype(n) + 4);
            r.token = in.mid(4, 8);
            // Four length bytes and eight of token come first. With n = 11 the payload is the 3
            // bytes from offset 12.
            r.payload = QString::fromUtf8(in.mid(12, qsizetype(n) - 8));
            // Taken off before the hook and handle run, so `in` already starts at the next frame.
            in.remove(0, qsizetype(n) + 4);
            if (keepReceived) received.append(r);
            // A copy: the hook may replace itself.
            if (auto hook = onReceived) hook(r);
            handle(r);
            if (!client) return;
        }
    }

    // The cues that replace an answer; true when one did.
    bool misbehave() {
        // One frame uses up one cue, in this order. With two silences and an error set, two frames
        // go unanswered and the third gets the error.
        if (drop) {
            drop = false;
            client->disconnectFromHost();
            return true;
        }
        if (silence > 0) {
            // Unlike the error and the cancel, silence leaves `sel` alone, so a selection can go
            // on at the next ACK.
            --silence;
            return true;
        }
        if (err) {
            send(kERR, *err);
            err.reset();
            sel = Sel::None;
            return true;
        }
        if (can) {
            can = false;
            send(kCAN);
            sel = Sel::None;
            return true;
        }
        return false;
    }

    // Null gives nothing, numbers stand bare and the rest is quoted: NULL, 2.5 and abc end up as
    // ;2.5;"abc". Fifteen digits keep 0.1 from showing its binary rounding.
    static QString field(const QVariant& v) {
        if (v.isNull()) return QString();
        const auto type = v.metaType().id();
        if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong)
            return QString::number(v.toDouble(), 'g', 15);
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    }

    void nextRig() {
        // After cancelSelectionAfter(2), two data frames go out and the next ACK gets a CAN.
        // Tested before the end of the rows, so it can also replace the EOT; a selection that ends
        // sooner leaves the cue for a later one.
        if (rigSent == cancelAfter) {
            cancelAfter = -1;
            sel = Sel::None;
            send(kCAN);
            return;
        }
        if (rigSent == errAfter) {
            errAfter = -1;
            sel = Sel::None;
            send(kERR, errAfterText);
            return;
        }
        if (nextRow >= rows.size()) {
            sel = Sel::None;
            send(kEOT);
            return;
        }
        // Five rows at two per frame go out as 2, 2 and 1, and the ACK after the last frame brings
        // the EOT.
        const QStringList chunk = rows.mid(nextRow, rowsPerFrame);
        nextRow += static_cast<int>(chunk.size());
        ++rigSent;
        send(kRIG, chunk.join(QStringLiteral("\r\n")));
    }

    void handle(const Received& r) {
        const QByteArray& t = r.token;
        // Returns before misbehave(), so this frame uses up no cue.
        if (t == "VaNtUDLY") return;
        if (t == kACK) {
            // An ACK outside a running selection is ignored and, since && stops there, leaves the
            // cues alone.
            if (sel == Sel::Sending && !misbehave()) nextRig();
            return;
        }
        if (t == kCAN || t == kERR) {
            sel = Sel::None; // the workstation ended the selection, or refused a command
            return;
        }
        // A cue replaces the whole command, not just its answer: the SQL of such a frame is never
        // run.
        if (misbehave()) return;
        if (t == "VaNtUGET") {
            if (r.payload == QLatin1String("PGM")) send(kACK, program);
            else if (r.payload == QLatin1String("VER")) send(kACK, version);
            else send(kERR, QStringLiteral("parametro sconosciuto: ") + r.payload);
        } else if (t == "VaNtUSQL") {
            QSqlQuery q(db);
            if (q.exec(r.payload)) send(kACK);
            else send(kERR, q.lastError().text());
        } else if (t == "VaNtUSET" || t == kCMD) {
            send(kACK);
        } else if (t == "VaNtUSEL") {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(r.payload)) {
                send(kERR, q.lastError().text());
                return;
            }
            rows.clear();
            while (q.next()) {
                QStringList fields;
                for (int i = 0; i < q.record().count(); ++i) fields << field(q.value(i));
                rows << fields.join(QLatin1Char(';'));
            }
            nextRow = 0;
            rigSent = 0;
            sel = Sel::AwaitFld;
            send(kACK);
        } else if (t == "VaNtUFLD") {
            if (sel != Sel::AwaitFld) {
                send(kERR, QStringLiteral("nessuna selezione"));
                return;
            }
            sel = Sel::Sending;
            send(kACK);
            // FLD gets its ACK and the first data frame, or the EOT when there are no rows,
            // without a further request. Each later frame waits for an ACK from the client.
            nextRig();
        } else {
            send(kERR, QStringLiteral("comando sconosciuto"));
        }
    }
};

ZuriListSim::ZuriListSim() : d(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
ZuriListSim::~ZuriListSim() = default;

quint16 ZuriListSim::port() const { return d->server.serverPort(); }
int ZuriListSim::connections() const { return d->connections; }
bool ZuriListSim::connected() const {
    return d->client && d->client->state() == QAbstractSocket::ConnectedState;
}

void ZuriListSim::setProgram(const QString& name, const QString& version) {
    d->program = name;
    d->version = version;
}
// At least one row, because a frame of none would never advance nextRow and the EOT would not
// come.
void ZuriListSim::setRowsPerFrame(int rows) { d->rowsPerFrame = std::max(1, rows); }

bool ZuriListSim::exec(const QString& sql) { return QSqlQuery(d->db).exec(sql); }

// `where` is appended as it stands, so it brings its own WHERE keyword; when empty, all rows
// count. A failed query gives -1, distinct from 0.
int ZuriListSim::countRows(const QString& where) const {
    QSqlQuery q(d->db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM lista ") + where) || !q.next()) return -1;
    return q.value(0).toInt();
}

void ZuriListSim::silenceNext(int frames) { d->silence = frames; }
void ZuriListSim::errNext(const QString& text) { d->err = text; }
void ZuriListSim::canNext() { d->can = true; }
void ZuriListSim::dropOnNext() { d->drop = true; }
// Applies to the next write of any kind, a sendRaw included.
void ZuriListSim::splitNext(QList<int> sizes) { d->split = std::move(sizes); }
void ZuriListSim::cancelSelectionAfter(int rigFrames) { d->cancelAfter = rigFrames; }
void ZuriListSim::errSelectionAfter(int rigFrames, const QString& text) {
    d->errAfter = rigFrames;
    d->errAfterText = text;
}

// Goes through write(), so it keeps its place behind waiting pieces and is dropped without a
// client.
void ZuriListSim::sendRaw(const QByteArray& bytes) { d->write(bytes); }
void ZuriListSim::sendFrame(const char* token, const QString& payload) { d->send(token, payload); }
void ZuriListSim::sendCommand(const QString& command) { d->send(kCMD, command); }
void ZuriListSim::disconnectClient() {
    if (d->client) d->client->disconnectFromHost();
}

// Refers to the live list, which grows as frames arrive and is emptied by clearReceived().
const QList<ZuriListSim::Received>& ZuriListSim::received() const { return d->received; }

// A GET frame with payload PGM reads "GET PGM"; a frame without payload is the three letters
// alone.
QStringList ZuriListSim::receivedText() const {
    QStringList out;
    for (const auto& r : d->received) {
        QString s = QString::fromLatin1(r.token.mid(5));
        if (!r.payload.isEmpty()) s += QLatin1Char(' ') + r.payload;
        out << s;
    }
    return out;
}

QList<ZuriListSim::Received> ZuriListSim::receivedOf(const char* token) const {
    QList<Received> out;
    for (const auto& r : d->received)
        if (r.token == token) out << r;
    return out;
}

void ZuriListSim::clearReceived() { d->received.clear(); }
// When off, frames are still answered and still reach the hook; only the list stops growing.
void ZuriListSim::setKeepReceived(bool keep) { d->keepReceived = keep; }
void ZuriListSim::setOnReceived(std::function<void(const Received&)> hook) { d->onReceived = std::move(hook); }

} // namespace bn::test
