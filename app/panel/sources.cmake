target_sources(corvantis_logic PRIVATE
  panel/failurenotices.cpp panel/failurenotices.h
  panel/panelstatus.cpp panel/panelstatus.h
  panel/statusthread.cpp panel/statusthread.h
)
target_sources(corvantis_widgets PRIVATE
  panel/mainwindow.cpp panel/mainwindow.h panel/mainwindow.ui
  panel/systemtrayicon.cpp panel/systemtrayicon.h
)
