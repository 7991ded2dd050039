#include "backupfixture.h"

#include "account/clientinitialization.h"
#include "core/config.h"
#include "core/coreinit.h"
#include "core/logger.h"
#include "core/status.h"
#include "engine/apirestic.h"
#include "service/api.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace corvantis::test {

InitializedClient::InitializedClient()
    : service_(std::make_unique<DevService>())
{
    if (!service_->start()) {
        error_ = service_->error();
        return;
    }
    service_->apply_to_environment();
    config().reset(IniDocument());
    if (!initialize_core().ok) {
        error_ = QStringLiteral("the home folder could not be prepared");
        return;
    }
    const auto answer = login(QStringLiteral("alice"), QStringLiteral("alice-password"));
    if (!answer) {
        error_ = QStringLiteral("sign-in refused");
        return;
    }
    config().set(QStringLiteral("meta"), QStringLiteral("auth_token"),
                 answer->value(QStringLiteral("user")).toObject().value(QStringLiteral("access_token")).toString());
    error_ = initialize_client(QStringLiteral("alice"), QStringLiteral("alice-password"),
                               [](std::chrono::milliseconds) { return true; });
    config().set(QStringLiteral("inclusions"), QStringLiteral("paths"), data_.path());
    add_file(QStringLiteral("notes.txt"), 1000);
    add_file(QStringLiteral("photos/one.jpg"), 3000);
    add_file(QStringLiteral("photos/two.jpg"), 5000);
}

qint64 InitializedClient::computer_id() const
{
    return config().get(QStringLiteral("meta"), QStringLiteral("computer_id")).toLongLong();
}

void InitializedClient::add_file(const QString& relative_path, qint64 size)
{
    const QString path = QDir(data_.path()).filePath(relative_path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray content(size, Qt::Uninitialized);
    for (char& byte : content)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    file.write(content);
}

QString InitializedClient::general_log() const
{
    return read_text_file(get_logger().target());
}

QJsonArray InitializedClient::snapshots() const
{
    const auto record = get_computer(computer_id()).record;
    if (!record)
        return {};
    return QJsonDocument::fromJson(list_snapshots(*record, QStringLiteral("alice-password")).standard_output).array();
}

ScriptedEngine::ScriptedEngine(const QStringList& backup_lines)
    : previous_assets_(qgetenv("CORVANTIS_ASSETS_DIR"))
{
    const QDir assets(assets_.path());
    assets.mkpath(QStringLiteral("bin"));
    QFile::link(QStringLiteral(CORVANTIS_TEST_ASSETS_DIR "/translations"), assets.filePath(QStringLiteral("translations")));
    QFile output(assets.filePath(QStringLiteral("bin/backup-output")));
    if (output.open(QIODevice::WriteOnly))
        output.write((backup_lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // The child's environment holds no search path, so every tool is named by its full path.
    QFile script(assets.filePath(QStringLiteral("bin/corvantis.exe")));
    if (script.open(QIODevice::WriteOnly)) {
        script.write("#!/bin/sh\n"
                     "here=${0%/*}\n"
                     "echo $$ > \"$here/engine-pid\"\n"
                     "trap '[ -n \"$pause\" ] && kill $pause 2>/dev/null; exit 143' TERM\n"
                     "case \"$1\" in\n"
                     "  backup)\n"
                     "    while IFS= read -r line; do\n"
                     "      case \"$line\" in\n"
                     "        SLEEP\\ *) /bin/sleep \"${line#SLEEP }\" & pause=$!; wait $pause; pause= ;;\n"
                     "        *) printf '%s\\n' \"$line\" ;;\n"
                     "      esac\n"
                     "    done < \"$here/backup-output\" ;;\n"
                     "  snapshots) echo '[]' ;;\n"
                     "esac\n"
                     "exit 0\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    qputenv("CORVANTIS_ASSETS_DIR", assets_.path().toLocal8Bit());
}

ScriptedEngine::~ScriptedEngine()
{
    qputenv("CORVANTIS_ASSETS_DIR", previous_assets_);
}

qint64 ScriptedEngine::last_pid() const
{
    return read_text_file(QDir(assets_.path()).filePath(QStringLiteral("bin/engine-pid"))).trimmed().toLongLong();
}

}  // namespace corvantis::test
