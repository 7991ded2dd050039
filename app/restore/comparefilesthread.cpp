/*
 * Passes the two sides kept since construction to compare_files() and turns the variant it returns
 * into a single signal: failed with the reason, or compared with the result.
 */
#include "restore/comparefilesthread.h"

#include <utility>

namespace corvantis {

CompareFilesThread::CompareFilesThread(ComparedFile from, ComparedFile to)
    : Worker(QStringLiteral("compare files thread"))
    , from_(std::move(from))
    , to_(std::move(to))
{
}

void CompareFilesThread::work()
{
    const std::variant<FileComparison, ComparisonFailure> result = compare_files(from_, to_);
    if (const auto* failure = std::get_if<ComparisonFailure>(&result))
        report(&CompareFilesThread::failed, *failure);
    else
        report(&CompareFilesThread::compared, std::get<FileComparison>(result));
}

}  // namespace corvantis
