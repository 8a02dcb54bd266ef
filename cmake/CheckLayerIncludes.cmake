# Checks that includes only point down the layers (run by the CTest test
# "layer_includes": cmake -DSOURCE_DIR=<repo>/src -P CheckLayerIncludes.cmake).
#
#   foundation   app, api, services      own folders, and of models only the
#                                        format primitives compiled with them
#   records      models                  foundation and models
#   sip          sip                     itself only
#   media        media                   never bloc/, ui/, chat/ or the top
#   data         data_providers, databases, repositories: never bloc/, ui/, chat/ or the top
#   bloc         state objects           never ui/, chat/, shell/, a screen header or the top
#   screens      bloc/*_view, *_page...  never shell/ or the top
#   ui kit       ui                      never bloc/, chat/, shell/ or the top
#   chat         chat                    never bloc/, shell/ or the top
#   shell        shell                   everything but the top
#
# Features stop at their own folder: a file under bloc/<feature>/ includes its
# own folder, the state-object base (the files directly in bloc/), the kit and
# the layers below. What it needs of another feature reaches it as a link or a
# port the shell hands in. The exceptions that remain are listed below, each
# as "<feature>><feature it includes>" with the reason.
#
# Generated headers (env_values.h, *.moc) are allowed everywhere.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(FOUNDATION_RECORD_HEADERS
  models/json_read.h models/debug_level.h models/app_info.h models/media_type.h)
set(FEATURE_INCLUDE_EXCEPTIONS
  # The settings frame and its pages.
  "settings>about"                    # the frame holds its pages as its own tabs
  "settings>debug"                    # the frame holds its pages as its own tabs
  "settings>power_dialer_settings"    # the frame holds its pages as its own tabs
  "about>settings"                    # a settings page: the frame's core link and version line
  "about>license"                     # opens the licences list inside the settings frame
  "debug>settings"                    # a settings page: the frame's core link
  "debug>login"                       # the form submission status is the sign-in's
  "login>splash"                      # the sign-in draws the splash's brand gradient
  # The call screen and the main page draw the VoIP state object's state.
  "call>voip"                         # the call screen is a screen of the VoIP state object
  "core>voip"                         # the call bars, notices and line status draw the VoIP state
  "call>core"                         # the call screen embeds the main page's call bars
  "call>contact_book"                 # the transfer and new-call sheets are the contact book
  "call>dialer"                       # the dial-pad sheet is the dial pad
  "call>contact_page_client_action"   # the create/edit-contact sheets are the client editor
  # State objects that follow another one's state.
  "call_history>voip"                 # an ended call reloads the history
  "call_history>contact_book"         # a saved client renames the rows; their call button is the book's
  "power_dialer>voip"                 # the dialer and the call engine are linked both ways
  "messenger>core"                    # the list hears the core's new-dialog events (the badge)
  "sms_messenger_dialog_chat>core"    # the SMS chat hears the core's message events
  "contact_page_client_action>contact_book" # the editor reloads the contact book it came from
  "contact_page_client_action>voip"   # the editor tells the call engine a saved caller's name
  # Screens that embed or open another feature's screen, or share its records.
  "call_history>contact_page_client_action" # the row menu's create/add contact is the client editor
  "contact_book>contact_page"         # the employees tab opens the employee page
  "clients_on_site>contact_book"      # a row's call button is the contact book's, over its call port
  "contact_book>contact_page_client_action" # the book's arguments carry the editor's arguments
  "contact_page>contact_book"         # the client page calls through the book's call actions
  "contact_page>contact_page_client_action" # the client page's Edit opens the client editor
  "inside_info>inside_info_crm"       # the insight page is the CRM card ...
  "inside_info>inside_info_qor"       # ... above the visitor card
  "messenger>messenger_dialog_chat"   # the list shows a dialog in its chat screen
  "messenger_dialog_chat>messenger"   # the chat's notices are the list's presentation events
  "messenger_dialog_chat>contact_page_client_action" # the header's create/edit contact arguments
  "messenger_dialog_chat>voip"        # the header's call button adds the call event
  "sms_messenger_dialog_chat>messenger_dialog_chat" # the SMS chat uses the dialog chat's header
)
set(feature_exceptions_used "")

set(SCREEN_REGEX "_(view|page|sheet|dialog|screen|widget|modal)\\.(h|cpp)$")

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(violations "")
set(feature_violations "")
foreach(file IN LISTS files)
  if(NOT file MATCHES "/")
    continue() # the top: main, bootstrap, root view may include anything
  endif()
  string(REGEX MATCH "^[^/]+" layer "${file}")
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" header "${line}")
    if(header STREQUAL "env_values.h" OR header MATCHES "\\.moc$")
      continue()
    endif()
    set(target "")
    if(header MATCHES "/")
      string(REGEX MATCH "^[^/]+" target "${header}")
    endif()
    set(bad FALSE)
    if(layer MATCHES "^(app|api|services)$")
      if(NOT target MATCHES "^(app|api|services)$")
        list(FIND FOUNDATION_RECORD_HEADERS "${header}" known)
        if(known EQUAL -1)
          set(bad TRUE)
        endif()
      endif()
    elseif(layer STREQUAL "models")
      if(NOT target MATCHES "^(app|api|services|models)$")
        set(bad TRUE)
      endif()
    elseif(layer STREQUAL "sip")
      if(NOT target STREQUAL "sip")
        set(bad TRUE)
      endif()
    elseif(layer MATCHES "^(media|data_providers|databases|repositories)$")
      if(target MATCHES "^(bloc|ui|chat|shell)$" OR target STREQUAL "")
        set(bad TRUE)
      endif()
    elseif(layer STREQUAL "bloc" AND NOT file MATCHES "${SCREEN_REGEX}")
      if(target MATCHES "^(ui|chat|shell)$" OR target STREQUAL "" OR (target STREQUAL "bloc" AND header MATCHES "${SCREEN_REGEX}"))
        set(bad TRUE)
      endif()
    elseif(layer STREQUAL "bloc")
      # A screen draws and adds events; what it opens elsewhere is a link the shell binds.
      if(target STREQUAL "shell" OR target STREQUAL "")
        set(bad TRUE)
      endif()
    elseif(layer STREQUAL "ui")
      if(target MATCHES "^(bloc|chat|shell)$" OR target STREQUAL "")
        set(bad TRUE)
      endif()
    elseif(layer STREQUAL "chat")
      if(target MATCHES "^(bloc|shell)$" OR target STREQUAL "")
        set(bad TRUE)
      endif()
    elseif(layer STREQUAL "shell")
      if(target STREQUAL "")
        set(bad TRUE)
      endif()
    endif()
    if(bad)
      string(APPEND violations "  src/${file} includes \"${header}\"\n")
    elseif(file MATCHES "^bloc/([^/]+)/")
      set(feature "${CMAKE_MATCH_1}")
      if(header MATCHES "^bloc/([^/]+)/" AND NOT CMAKE_MATCH_1 STREQUAL feature)
        set(pair "${feature}>${CMAKE_MATCH_1}")
        list(FIND FEATURE_INCLUDE_EXCEPTIONS "${pair}" allowed)
        if(allowed EQUAL -1)
          string(APPEND feature_violations "  src/${file} includes \"${header}\"\n")
        else()
          list(APPEND feature_exceptions_used "${pair}")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

if(violations OR feature_violations)
  message(FATAL_ERROR "includes that point up the layers:\n${violations}"
    "includes of another feature (a link or a port from the shell, or a listed exception):\n${feature_violations}")
endif()
# An exception nothing needs any more is dropped from the list.
if(NOT ALLOW_UNUSED_EXCEPTIONS)
  foreach(pair IN LISTS FEATURE_INCLUDE_EXCEPTIONS)
    list(FIND feature_exceptions_used "${pair}" used)
    if(used EQUAL -1)
      message(FATAL_ERROR "the feature include exception \"${pair}\" is no longer needed: remove it")
    endif()
  endforeach()
endif()
list(LENGTH files count)
message(STATUS "layer includes: ${count} files checked, all point down")
