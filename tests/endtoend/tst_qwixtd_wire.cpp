#include "certificates.h"
#include "deviceundertest.h"

#include <algorithm>

/// The bytes of each request as the server receives them.
class TestWire : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void list_isAGetWithoutBodyOrQuery();
    void request_isSentToTheByte_data();
    void request_isSentToTheByte();
    void key_isSentAsThePassword_data();
    void key_isSentAsThePassword();
    void oddRemoteId_isSentAsItIs();
};

namespace
{
// base64 of ":k3y-0f/th3+dev1ce"
const QByteArray authorizationLine = "Authorization: Basic OmszeS0wZi90aDMrZGV2MWNl";

// A server that answers everything at once: a list, a registration, anything.
class Server : public HttpServer
{
public:
    Server()
    {
        setReply("[]");
        if (!start(Certificates::shared().serverCertificate(), Certificates::shared().serverKey())) {
            qFatal("no server to test with: %s", qPrintable(errorText()));
        }
    }

    /// @param apps the list of applications, as JSON
    void setReply(const QByteArray &apps)
    {
        const QByteArray json = R"({"app_id":"a1","status":"ok","apps":)" + apps + '}';
        setScript([json](const HttpRequest &) {
            HttpAnswer answer;
            answer.body = json;
            answer.ending = HttpAnswer::Ending::Close;
            return answer;
        });
    }
};

QByteArray headOf(const HttpRequest &request)
{
    return request.bytes.left(request.bytes.indexOf("\r\n\r\n"));
}

// All that came behind the head, whatever its length was said to be.
QByteArray bodyOf(const HttpRequest &request)
{
    return request.bytes.mid(headOf(request).size() + 4);
}

// The head's lines without the one that names what the transfer library can decode, sorted behind the first.
QList<QByteArray> headLines(const HttpRequest &request)
{
    QList<QByteArray> lines = headOf(request).replace("\r\n", "\n").split('\n');
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QByteArray &line) { return line.startsWith("Accept-Encoding: "); }),
                lines.end());
    std::sort(lines.begin() + 1, lines.end());
    return lines;
}

QList<QByteArray> expectedHead(const QByteArray &method, const QString &host, const QByteArray &body)
{
    return {method + " /api/v1/qwixt/apps HTTP/1.1",
            "Accept: application/json",
            authorizationLine,
            "Content-Length: " + QByteArray::number(body.size()),
            "Content-Type: application/x-www-form-urlencoded",
            "Host: " + host.toLatin1()};
}

const QByteArray manyBytes = QByteArray(100 * 1024, 'x');

// Rows of request_isSentToTheByte(). The strings are the arguments of the daemon's method, in their order.

void addRegistration(const char *row, const QStringList &arguments, const QByteArray &body)
{
    QTest::addRow("registration: %s", row)
        << "registerQwixtApplication"_text << arguments << QByteArray("POST") << body
        << QStringLiteral("applicationRegistered(%1, a1, %2)").arg(arguments.at(0), arguments.at(2));
}

void addUpdate(const char *row, const QStringList &arguments, const QByteArray &body)
{
    const QStringList all = {arguments.at(0), "u1"_text, arguments.at(1), arguments.at(2)};
    QTest::addRow("update: %s", row) << "updateQwixtApplication"_text << all << QByteArray("PUT") << body
                                     << QString();
}

void addDeletion(const char *row, const QStringList &arguments, const QByteArray &body)
{
    const QStringList all = {arguments.at(0), "u1"_text, arguments.at(1)};
    QTest::addRow("deletion: %s", row)
        << "deleteQwixtApplication"_text << all << QByteArray("DELETE") << body
        << QStringLiteral("applicationDeleted(u1, %1, %2)").arg(arguments.at(0), arguments.at(1));
}

QVariantList asVariants(const QStringList &strings)
{
    QVariantList variants;
    for (const QString &string : strings) {
        variants.append(string);
    }
    return variants;
}
} // namespace

void TestWire::list_isAGetWithoutBodyOrQuery()
{
    DeviceUnderTest device;
    const Server server;
    device.useServer(server.host());

    QVERIFY(device.startAll());

    const HttpRequest request = server.requests().value(0);
    QCOMPARE(headLines(request),
             QList<QByteArray>({"GET /api/v1/qwixt/apps HTTP/1.1", "Accept: application/json",
                                authorizationLine, "Host: " + server.host().toLatin1()}));
    QCOMPARE(bodyOf(request), QByteArray());
    QVERIFY(headOf(request).contains("\r\nAccept-Encoding: "));
    QVERIFY(headOf(request).contains("gzip"));
}

void TestWire::request_isSentToTheByte_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("announcement");

    addRegistration("ascii", {"u1"_text, "Clock"_text, "t"_text},
                    QByteArray("id=d9&identifier=u1&name=Clock&type=t"));
    addRegistration("utf-8", {"ü1"_text, "Часы ⏰"_text, "日本"_text},
                    QByteArray("id=d9&identifier=\xc3\xbc"
                               "1&name=\xd0\xa7\xd0\xb0\xd1\x81\xd1\x8b \xe2\x8f\xb0&type="
                               "\xe6\x97\xa5\xe6\x9c\xac"));
    addRegistration("beyond the first plane", {"u1"_text, "\xf0\x9f\x95\x90"_text, "t"_text},
                    QByteArray("id=d9&identifier=u1&name=\xf0\x9f\x95\x90&type=t"));
    addRegistration("all empty", {""_text, ""_text, ""_text}, QByteArray("id=d9&identifier=&name=&type="));
    addRegistration("separators", {"a&b"_text, "c=d&e=f"_text, "&="_text},
                    QByteArray("id=d9&identifier=a&b&name=c=d&e=f&type=&="));
    addRegistration("percent and plus", {"100%"_text, "a%20b+c"_text, "%"_text},
                    QByteArray("id=d9&identifier=100%&name=a%20b+c&type=%"));
    addRegistration("spaces", {" "_text, " two  spaces "_text, "a b"_text},
                    QByteArray("id=d9&identifier= &name= two  spaces &type=a b"));
    addRegistration("line ends", {"a\nb"_text, "a\r\nb\r\n\r\nc"_text, "\n"_text},
                    QByteArray("id=d9&identifier=a\nb&name=a\r\nb\r\n\r\nc&type=\n"));
    addRegistration("control characters and quotes", {"\x01\x1b\x7f"_text, "\t\"'\\<>"_text, "#?/@"_text},
                    QByteArray("id=d9&identifier=\x01\x1b\x7f&name=\t\"'\\<>&type=#?/@"));
    addRegistration("100 KB", {"u1"_text, QString::fromLatin1(manyBytes), "t"_text},
                    "id=d9&identifier=u1&name=" + manyBytes + "&type=t");
    addRegistration("100 KB of two-byte letters", {"u1"_text, "é"_text.repeated(50 * 1024), "t"_text},
                    "id=d9&identifier=u1&name=" + QByteArray("\xc3\xa9").repeated(50 * 1024) + "&type=t");

    // App id, name and type: the server lists the application with another name and type.
    addUpdate("ascii", {"a1"_text, "Clock"_text, "t"_text}, QByteArray("app_id=a1&name=Clock&type=t"));
    addUpdate("utf-8", {"a1"_text, "Часы"_text, "ü"_text},
              QByteArray("app_id=a1&name=\xd0\xa7\xd0\xb0\xd1\x81\xd1\x8b&type=\xc3\xbc"));
    addUpdate("empty", {"a1"_text, ""_text, ""_text}, QByteArray("app_id=a1&name=&type="));
    addUpdate("odd", {"a1"_text, "a&b=c%20 d\ne"_text, "+&"_text},
              QByteArray("app_id=a1&name=a&b=c%20 d\ne&type=+&"));
    addUpdate("odd id", {"7&x=% y"_text, "Clock"_text, "t"_text},
              QByteArray("app_id=7&x=% y&name=Clock&type=t"));
    addUpdate("100 KB", {"a1"_text, QString::fromLatin1(manyBytes), "t"_text},
              "app_id=a1&name=" + manyBytes + "&type=t");

    // App id and type.
    addDeletion("ascii", {"a1"_text, "t"_text}, QByteArray("app_id=a1&type=t"));
    addDeletion("utf-8", {"ä1"_text, "ü"_text},
                QByteArray("app_id=\xc3\xa4"
                           "1&type=\xc3\xbc"));
    addDeletion("empty", {""_text, ""_text}, QByteArray("app_id=&type="));
    addDeletion("odd", {"a&b=c%20 d\ne"_text, "&"_text}, QByteArray("app_id=a&b=c%20 d\ne&type=&"));
    addDeletion("100 KB", {QString::fromLatin1(manyBytes), "t"_text}, "app_id=" + manyBytes + "&type=t");
}

void TestWire::request_isSentToTheByte()
{
    QFETCH(QString, member);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    QFETCH(QString, announcement);
    DeviceUnderTest device;
    Server server;
    if (method == "PUT") {
        server.setReply(
            QByteArray(R"([{"device_id":"d9","app_id":"APP","identifier":"u1","name":"N","type":"T"}])")
                .replace("APP", arguments.at(0).toUtf8()));
    }
    device.useServer(server.host());
    QVERIFY(device.startAll());

    QVERIFY(device.isAnsweredEmpty(member, asVariants(arguments)));

    EVENTUALLY_EQUAL(server.requestCount(), 2);
    const HttpRequest request = server.requests().at(1);
    QCOMPARE(headLines(request), expectedHead(method, server.host(), body));
    QCOMPARE(bodyOf(request), body);
    EVENTUALLY_EQUAL(device.announced().value(1), announcement);
}

void TestWire::key_isSentAsThePassword_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("padded twice") << "key1"_text << QByteArray("Basic OmtleTE=");
    QTest::newRow("padded once") << "key"_text << QByteArray("Basic OmtleQ==");
    QTest::newRow("not padded") << "key12"_text << QByteArray("Basic OmtleTEy");
    QTest::newRow("with the last two letters of the alphabet")
        << "\x3f\x3e\x3f?>~~"_text << QByteArray("Basic Oj8+Pz8+fn4=");
    QTest::newRow("with a colon and a space") << "a:b c"_text << QByteArray("Basic OmE6YiBj");
    QTest::newRow("long") << QString(200, QLatin1Char('k'))
                          << "Basic " + (":" + QByteArray(200, 'k')).toBase64();
}

void TestWire::key_isSentAsThePassword()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    DeviceUnderTest device;
    const Server server;
    device.useServer(server.host());
    device.daemon().setApiKeyQuietly(key);

    QVERIFY(device.startAll());

    QVERIFY(headLines(server.requests().value(0)).contains("Authorization: " + value));
}

void TestWire::oddRemoteId_isSentAsItIs()
{
    DeviceUnderTest device;
    const Server server;
    device.useServer(server.host());
    device.daemon().setRemoteId("d&9=% ü"_text);
    QVERIFY(device.startAll());

    QVERIFY(device.registerApplication("u1"_text, "Clock"_text, "t"_text));

    EVENTUALLY_EQUAL(server.requestCount(), 2);
    QCOMPARE(bodyOf(server.requests().at(1)),
             QByteArray("id=d&9=% \xc3\xbc&identifier=u1&name=Clock&type=t"));
}

QTEST_GUILESS_MAIN(TestWire)
#include "tst_qwixtd_wire.moc"
