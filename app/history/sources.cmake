# Qt SQL stays inside the history's source files: none of its headers names it, so the rest of the
# logic compiles without it and only the programs that link the logic link it too.
target_sources(corvantis_logic PRIVATE
  history/historycopy.cpp history/historycopy.h
  history/historydatabase.cpp history/historydatabase.h
  history/passhistory.cpp history/passhistory.h
  history/passrecord.cpp history/passrecord.h
)
set_source_files_properties(history/historycopy.cpp history/historydatabase.cpp history/passhistory.cpp
  PROPERTIES INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:Qt6::Sql,INTERFACE_INCLUDE_DIRECTORIES>")
target_link_libraries(corvantis_logic INTERFACE "$<LINK_ONLY:Qt6::Sql>")
