target_sources(corvantis_logic PRIVATE
  account/changepasswordthread.cpp account/changepasswordthread.h
  account/clientinitialization.cpp account/clientinitialization.h
  account/computersthread.cpp account/computersthread.h
  account/defaultselection.cpp account/defaultselection.h
  account/initializethread.cpp account/initializethread.h
  account/loginthread.cpp account/loginthread.h
  account/passwordchange.cpp account/passwordchange.h
  account/passwordfile.cpp account/passwordfile.h
  account/signin.cpp account/signin.h
  account/signout.cpp account/signout.h
  account/welcomechoices.cpp account/welcomechoices.h
)
target_sources(corvantis_widgets PRIVATE
  account/changepassworddialog.cpp account/changepassworddialog.h account/changepassworddialog.ui
  account/choosecomputerdialog.cpp account/choosecomputerdialog.h account/choosecomputerdialog.ui
  account/logindialog.cpp account/logindialog.h account/logindialog.ui
  account/welcomedialog.cpp account/welcomedialog.h account/welcomedialog.ui
)
