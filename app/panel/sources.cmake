target_sources(corvantis_logic PRIVATE
  panel/backupinheritance.cpp panel/backupinheritance.h
  panel/desktopnotices.cpp panel/desktopnotices.h
  panel/panelstatus.cpp panel/panelstatus.h
  panel/passprogressview.cpp panel/passprogressview.h
  panel/prunethread.cpp panel/prunethread.h
  panel/settingsvalues.cpp panel/settingsvalues.h
  panel/unlockthread.cpp panel/unlockthread.h
)
target_sources(corvantis_widgets PRIVATE
  panel/developerdialog.cpp panel/developerdialog.h panel/developerdialog.ui
  panel/mainwindow.cpp panel/mainwindow.h panel/mainwindow.ui
  panel/pausemenu.cpp panel/pausemenu.h
  panel/settingsdialog.cpp panel/settingsdialog.h panel/settingsdialog.ui
  panel/systemtrayicon.cpp panel/systemtrayicon.h
)
