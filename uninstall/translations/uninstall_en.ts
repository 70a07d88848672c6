<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainWindowUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Uninstall</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>TheClientIsRunningPrnptTrdtT</source>
        <translation>Korvane is running. Please close it and start the uninstaller again.</translation>
    </message>
    <message>
        <source>DetermineTheUninstalfYANYiIa</source>
        <translation>Uninstall Korvane from this computer?</translation>
    </message>
    <message>
        <source>ThisSoftwareIsNotCurmXqDCfI</source>
        <translation>Korvane is not installed on this computer.</translation>
    </message>
    <message>
        <source>TheUninstallerKnowsNoProductKpZrWq</source>
        <translation>The uninstaller's configuration names no valid product, so nothing was removed.</translation>
    </message>
    <message>
        <source>TheUninstallDidNotFinishWqPzLm</source>
        <translation>Uninstall incomplete</translation>
    </message>
    <message>
        <source>TheUninstallCouldNotRemoveEverythingJqVbKs</source>
        <translation>The uninstall could not finish these steps: %1. Some files may be left.</translation>
    </message>
    <message>
        <source>AnotherInstallerIsRunningHvNqTs</source>
        <translation>Another Korvane installer or uninstaller is running. Let it end, then start this one again.</translation>
    </message>
    <message>
        <source>TheInstallerLockCannotBeTakenPwKzRd</source>
        <translation>It cannot be made sure that no other Korvane installer or uninstaller runs, so nothing was removed: %1</translation>
    </message>
    <message>
        <source>AnotherRunIsStillGoingOnWtqPzKd</source>
        <translation>An earlier run is still going on. Please wait until it has ended.</translation>
    </message>
</context>
</TS>
