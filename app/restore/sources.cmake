target_sources(corvantis_logic PRIVATE
  restore/backupbrowsing.cpp restore/backupbrowsing.h
  restore/backupmount.cpp restore/backupmount.h
  restore/backuptime.cpp restore/backuptime.h
  restore/comparefilesthread.cpp restore/comparefilesthread.h
  restore/filecomparison.cpp restore/filecomparison.h
  restore/diskpath.cpp restore/diskpath.h
  restore/fileversions.cpp restore/fileversions.h
  restore/fileversionsthread.cpp restore/fileversionsthread.h
  restore/inplaceoutcome.h
  restore/inplacetexts.cpp restore/inplacetexts.h
  restore/keptaside.cpp restore/keptaside.h
  restore/mountbackupthread.cpp restore/mountbackupthread.h
  restore/openedversions.cpp restore/openedversions.h
  restore/openversionthread.cpp restore/openversionthread.h
  restore/recentfoldermaps.cpp restore/recentfoldermaps.h
  restore/restoredentries.cpp restore/restoredentries.h
  restore/restoreinplacethread.cpp restore/restoreinplacethread.h
  restore/restorepreview.cpp restore/restorepreview.h
  restore/restorepreviewthread.cpp restore/restorepreviewthread.h
  restore/restoreprogress.cpp restore/restoreprogress.h
  restore/restoresearch.cpp restore/restoresearch.h
  restore/restoreselection.cpp restore/restoreselection.h
  restore/restoretarget.cpp restore/restoretarget.h
  restore/restorethread.cpp restore/restorethread.h
  restore/snapshotsthread.cpp restore/snapshotsthread.h
  restore/snapshotthread.cpp restore/snapshotthread.h
  restore/textdiff.cpp restore/textdiff.h
  restore/versioncomparison.cpp restore/versioncomparison.h
)
target_sources(corvantis_widgets PRIVATE
  restore/browsingprompts.cpp restore/browsingprompts.h
  restore/diffdialog.cpp restore/diffdialog.h restore/diffdialog.ui
  restore/qlazytreewidget.cpp restore/qlazytreewidget.h
  restore/restoredialog.cpp restore/restoredialog.h restore/restoredialog.ui
  restore/restorepreviewdialog.cpp restore/restorepreviewdialog.h restore/restorepreviewdialog.ui
  restore/versionsdialog.cpp restore/versionsdialog.h restore/versionsdialog.ui
)
