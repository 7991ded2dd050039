target_sources(corvantis_logic PRIVATE
  restore/foldermap.cpp restore/foldermap.h
  restore/snapshotsthread.cpp restore/snapshotsthread.h
  restore/snapshotthread.cpp restore/snapshotthread.h
)
