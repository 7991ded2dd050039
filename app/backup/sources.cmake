target_sources(corvantis_logic PRIVATE
  backup/backupdeferral.cpp backup/backupdeferral.h
  backup/backuperrors.h
  backup/backupprogress.cpp backup/backupprogress.h
  backup/backuppause.cpp backup/backuppause.h
  backup/backupthread.cpp backup/backupthread.h
  backup/maintenanceschedule.cpp backup/maintenanceschedule.h
  backup/selectionfiles.cpp backup/selectionfiles.h
  backup/snapshottagging.cpp backup/snapshottagging.h
)
