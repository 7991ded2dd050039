/*
 * Checks how deployment values are put together from an ini file, the development switch and
 * environment variables. One file in a temporary folder serves all cases; a case changes the
 * environment, calls reload_deployment() and then reads the values. The reload has to follow the
 * change, and cleanup() takes both back so that no case inherits another's settings.
 */
#include "core/deployment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace corvantis;

class TestDeployment : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QFile file(QDir(assets_.path()).filePath(QStringLiteral("deployment.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[deployment]\n"
                   "base_url = https://site.example\n"
                   "base_auth_url = https://api.example\n"
                   "base_auth_url_dev = https://dev-api.example\n"
                   "base_auth_token = 1|production\n"
                   "base_auth_token_dev = 101|development\n"
                   "extra_ca_file = tls/ca.pem\n");
        file.close();
        // Set once and kept by cleanup(), so every later reload still finds this file.
        qputenv("CORVANTIS_ASSETS_DIR", assets_.path().toLocal8Bit());
    }
    void cleanup()
    {
        // The variables go first; a reload before that would load the overrides again.
        qunsetenv("CORVANTIS_IS_DEV");
        qunsetenv("CORVANTIS_BASE_AUTH_URL");
        reload_deployment();
    }

    void addresses_are_built_on_the_two_bases()
    {
        reload_deployment();
        QCOMPARE(BASE_API_URL(), QStringLiteral("https://api.example/api/v1"));
        QCOMPARE(BASE_AUTH_TOKEN(), QStringLiteral("1|production"));
        QCOMPARE(PRIVACY_URL(), QStringLiteral("https://site.example/security-reliable-protection.php"));
        QCOMPARE(SUPPORT_URL(), QStringLiteral("https://site.example/support"));
        QCOMPARE(TERMS_URL(), QStringLiteral("https://site.example/legal/index_cv.html#terms"));
        QCOMPARE(GUIDE_URL(), QStringLiteral("https://site.example/support/how-to-grant-full-disk-access-on-mac"));
        QCOMPARE(LOGIN_URL(), QStringLiteral("https://site.example/login.php"));
        QCOMPARE(STORAGE_LOGIN_URL(), QStringLiteral("https://api.example/login"));
        // The file gives the relative path tls/ca.pem; it comes back resolved against the assets
        // folder.
        QCOMPARE(deployment().extra_ca_file, QDir(assets_.path()).filePath(QStringLiteral("tls/ca.pem")));
    }

    void development_mode_takes_the_development_values()
    {
        qputenv("CORVANTIS_IS_DEV", "true");
        reload_deployment();
        QVERIFY(IS_DEV());
        QCOMPARE(BASE_AUTH_URL(), QStringLiteral("https://dev-api.example"));
        QCOMPARE(BASE_AUTH_TOKEN(), QStringLiteral("101|development"));
    }

    void the_environment_overrides_the_file()
    {
        qputenv("CORVANTIS_BASE_AUTH_URL", "https://localhost:1234");
        reload_deployment();
        QCOMPARE(BASE_API_URL(), QStringLiteral("https://localhost:1234/api/v1"));
        QCOMPARE(BASE_URL(), QStringLiteral("https://site.example"));
    }

private:
    QTemporaryDir assets_;
};

QTEST_GUILESS_MAIN(TestDeployment)
#include "tst_deployment.moc"
