# The Windows tree, as the zip of `make dist` holds it below setupkit-<version>-win32\:
#   README.txt               what the programs do and how a batch file uses them (CRLF)
#   LICENSE.txt              the zlib licence (CRLF)
#   bin\                     the five programs and DRENLIB.dll, which Windows finds beside them
#   share\setupkit\catalog\  the sample catalog, found at <DLL dir>\..\share\setupkit\catalog
install(TARGETS notice-prompt continue-prompt shutdown-prompt profile-merge install-probe drenlib
  RUNTIME DESTINATION bin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/catalog/modules/
  DESTINATION share/setupkit/catalog FILES_MATCHING PATTERN "*.cat")

# Notepad of older Windows shows a file with LF line ends on one line.
set(SK_README_TXT ${CMAKE_BINARY_DIR}/README.txt)
configure_file(${PROJECT_SOURCE_DIR}/packaging/win32/README.txt ${SK_README_TXT}
  @ONLY NEWLINE_STYLE CRLF)
set(SK_LICENSE_TXT ${CMAKE_BINARY_DIR}/LICENSE.txt)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${SK_LICENSE_TXT} @ONLY NEWLINE_STYLE CRLF)
install(FILES ${SK_README_TXT} ${SK_LICENSE_TXT} DESTINATION .)
