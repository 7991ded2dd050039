#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace corvantis::test {

// Points HOME at a fresh temporary folder for the life of the object, so that the home folder,
// its configuration and logs are private to one test; restores HOME afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return dir_.path(); }
    // The program's home folder inside it (".corvantis").
    QString home_folder() const;

private:
    QTemporaryDir dir_;
    QByteArray previous_home_;
};

}  // namespace corvantis::test
