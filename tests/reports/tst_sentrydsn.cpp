#include "reports/sentrydsn.h"

#include <QTest>

using namespace corvantis;

class TestSentryDsn : public QObject {
    Q_OBJECT
private slots:
    void reporting_addresses_are_taken_apart_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("public_key");
        QTest::addColumn<QString>("store_url");
        const QString key = QStringLiteral("0123456789abcdef0123456789ABCDEF");

        QTest::newRow("https with a one-digit project") << "https://" + key + "@reports.example.test/4" << true << key
                                                        << "https://reports.example.test/api/4/store/";
        QTest::newRow("http with a port and a longer project number")
            << "http://" + key + "@127.0.0.1:8123/4501" << true << key << "http://127.0.0.1:8123/api/4501/store/";
        QTest::newRow("blanks around it") << "  https://" + key + "@reports.example.test/4\n"
                                          << true << key << "https://reports.example.test/api/4/store/";
        QTest::newRow("empty") << "" << false << ""
                               << "";
        QTest::newRow("no key") << "https://reports.example.test/4" << false << ""
                                << "";
        QTest::newRow("empty key") << "https://@reports.example.test/4" << false << ""
                                   << "";
        QTest::newRow("key one digit short") << "https://" + key.left(31) + "@reports.example.test/4" << false << ""
                                             << "";
        QTest::newRow("key one digit long") << "https://" + key + "0@reports.example.test/4" << false << ""
                                            << "";
        QTest::newRow("key not hexadecimal") << "https://" + key.left(31) + "g@reports.example.test/4" << false << ""
                                             << "";
        QTest::newRow("key with a secret part")
            << "https://" + key + ":" + key + "@reports.example.test/4" << false << ""
            << "";
        QTest::newRow("no project") << "https://" + key + "@reports.example.test" << false << ""
                                    << "";
        QTest::newRow("slash but no project") << "https://" + key + "@reports.example.test/" << false << ""
                                              << "";
        QTest::newRow("project not a number") << "https://" + key + "@reports.example.test/four" << false << ""
                                              << "";
        QTest::newRow("no host") << "https://" + key + "@/4" << false << ""
                                 << "";
        QTest::newRow("another scheme") << "ftp://" + key + "@reports.example.test/4" << false << ""
                                        << "";
        QTest::newRow("not an address") << "reports are off" << false << ""
                                        << "";
    }
    void reporting_addresses_are_taken_apart()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QFETCH(QString, public_key);
        QFETCH(QString, store_url);
        const std::optional<SentryDsn> dsn = parse_sentry_dsn(address);
        QCOMPARE(dsn.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(dsn->public_key, public_key);
        QCOMPARE(dsn->store_url, store_url);
    }
};

QTEST_GUILESS_MAIN(TestSentryDsn)
#include "tst_sentrydsn.moc"
