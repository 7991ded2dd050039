target_sources(corvantis_widgets PRIVATE
  ui/bringforward.cpp ui/bringforward.h
  ui/busycall.h
  ui/backupstarteddialog.cpp ui/backupstarteddialog.h ui/backupstarteddialog.ui
  ui/folderpicker.cpp ui/folderpicker.h
  ui/interaction.cpp ui/interaction.h
  ui/languagebox.cpp ui/languagebox.h
  ui/loadingdialog.cpp ui/loadingdialog.h ui/loadingdialog.ui
  ui/pixmap.cpp ui/pixmap.h
  ui/requestfulldiskdialog.cpp ui/requestfulldiskdialog.h ui/requestfulldiskdialog.ui
  ui/singledialog.cpp ui/singledialog.h
  ui/style.cpp ui/style.h
  ui/traytheme.cpp ui/traytheme.h
)
