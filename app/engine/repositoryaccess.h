#pragma once

#include "engine/repository.h"
#include "service/api.h"

#include <QString>

#include <functional>
#include <optional>

namespace corvantis {

class Worker;

// Opening a computer's repository for one operation: the record fetched from the service, and the
// repository built from it. Blocking (a service call): for workers only, never the GUI thread.
// Safe from several threads at once. No password is read from the credential store: the engine
// opens the repository with the record's.
struct OpenedRepository {
    ComputerRecord computer;
    Repository repository;
};

// Nothing, with the error "<failed> Could not get the computer: response code = <status>" logged,
// when the service gives no usable record; `failed` says whose work ends.
std::optional<OpenedRepository> open_repository(qint64 computer_id, const QString& failed);
// This computer's; nothing, with the error "<failed> This computer has no id at the service."
// logged, when the configuration holds no usable id.
std::optional<OpenedRepository> open_this_computer_repository(const QString& failed);

// For a worker's body: the repository, or nothing. When it could not be opened,
// `report_failure` has run; when the worker was asked to stop meanwhile, nothing has been told.
std::optional<OpenedRepository> open_repository_for(const Worker& worker, qint64 computer_id, const QString& failed,
                                                    const std::function<void()>& report_failure);

}  // namespace corvantis
