target_sources(corvantis_logic PRIVATE
  account/clientinitialization.cpp account/clientinitialization.h
  account/computersthread.cpp account/computersthread.h
  account/defaultselection.cpp account/defaultselection.h
  account/initializethread.cpp account/initializethread.h
  account/loginthread.cpp account/loginthread.h
  account/signin.cpp account/signin.h
  account/welcomechoices.cpp account/welcomechoices.h
)
target_sources(corvantis_widgets PRIVATE
  account/choosecomputerdialog.cpp account/choosecomputerdialog.h account/choosecomputerdialog.ui
  account/logindialog.cpp account/logindialog.h account/logindialog.ui
  account/welcomedialog.cpp account/welcomedialog.h account/welcomedialog.ui
)
