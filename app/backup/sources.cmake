target_sources(corvantis_logic PRIVATE
  backup/backupage.cpp backup/backupage.h
  backup/backupdeferral.cpp backup/backupdeferral.h
  backup/backuperrors.h
  backup/backupprogress.cpp backup/backupprogress.h
  backup/backuppause.cpp backup/backuppause.h
  backup/backupservice.cpp backup/backupservice.h
  backup/backupthread.cpp backup/backupthread.h
  backup/changetracker.cpp backup/changetracker.h
  backup/failurenotices.cpp backup/failurenotices.h
  backup/fullpassrule.cpp backup/fullpassrule.h
  backup/maintenanceschedule.cpp backup/maintenanceschedule.h
  backup/passrecording.cpp backup/passrecording.h
  backup/selectionfiles.cpp backup/selectionfiles.h
  backup/snapshottagging.cpp backup/snapshottagging.h
  backup/stuckwatch.cpp backup/stuckwatch.h
  backup/taggingmemo.cpp backup/taggingmemo.h
)
