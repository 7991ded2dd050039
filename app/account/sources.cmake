target_sources(corvantis_logic PRIVATE
  account/clientinitialization.cpp account/clientinitialization.h
  account/defaultselection.cpp account/defaultselection.h
  account/initializethread.cpp account/initializethread.h
  account/loginthread.cpp account/loginthread.h
  account/signin.cpp account/signin.h
)
target_sources(corvantis_widgets PRIVATE
  account/logindialog.cpp account/logindialog.h account/logindialog.ui
)
