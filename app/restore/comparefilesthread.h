#pragma once

#include "core/worker.h"
#include "restore/filecomparison.h"

namespace corvantis {

// Reads two sides of a comparison from disk and compares them (restore/filecomparison.h), a worker
// (core/worker.h), so that neither the reading nor the line search holds up the windows. Both are
// bounded, so a stop takes effect when they end. Reports once: compared, or failed with why.
class CompareFilesThread final : public Worker {
    Q_OBJECT
public:
    CompareFilesThread(ComparedFile from, ComparedFile to);

signals:
    void compared(const corvantis::FileComparison& comparison);
    void failed(corvantis::ComparisonFailure failure);

protected:
    void work() override;

private:
    const ComparedFile from_;
    const ComparedFile to_;
};

}  // namespace corvantis
