#pragma once

#include "platform/commandrunner.h"

namespace corvantis {

// Runs commands on this machine. The registry exists only on Windows: elsewhere a registry
// write reports failure without touching anything.
class SystemCommandRunner final : public CommandRunner {
public:
    CommandResult run(const QStringList& command) override;
    bool start_detached(const QStringList& command) override;
    bool start_detached_native(const QString& program, const QString& command_line) override;
    bool set_user_registry_value(const QString& key, const QString& name, const QString& value) override;
};

}  // namespace corvantis
