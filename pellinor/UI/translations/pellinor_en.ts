<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>UpperWidgeUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
</context>
<context>
    <name>MainWindowUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
</context>
<context>
    <name>StartPageUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
    <message>
        <source>IAcceptjSjiUJwScj</source>
        <translation>I accept the</translation>
    </message>
    <message>
        <source>LicenseAgreement</source>
        <translation>Licence Agreement</translation>
    </message>
    <message>
        <source>TheTermsOfhEwVIrPSOZ</source>
        <translation>and its terms</translation>
    </message>
    <message>
        <source>NextStep</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>LanguagePageUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
    <message>
        <source>SimplifiedChinese</source>
        <translation>Simplified Chinese</translation>
    </message>
    <message>
        <source>EnglishejpPiQuGbqNCraws</source>
        <translation>English</translation>
    </message>
    <message>
        <source>NextStep</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>LisencePageUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
    <message>
        <source>LicenseAgreement</source>
        <translation>Licence Agreement</translation>
    </message>
    <message>
        <source>PleaseReadTheLicensejfbvFSTn</source>
        <translation>Please read the licence carefully.</translation>
    </message>
    <message>
        <source>IAcceptTheTermsOfThewLDqtZaN</source>
        <translation>I accept the licence terms</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Print</translation>
    </message>
</context>
<context>
    <name>NoComponentPageUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
    <message>
        <source>DestinationFolderQYqURoDfgi</source>
        <translation>Install to</translation>
    </message>
    <message>
        <source>RequiredSpace</source>
        <translation>Space required:</translation>
    </message>
    <message>
        <source>185MB</source>
        <translation>185MB</translation>
    </message>
    <message>
        <source>FreeSpace</source>
        <translation>Free space:</translation>
    </message>
    <message>
        <source>688MB</source>
        <translation>688MB</translation>
    </message>
    <message>
        <source>DiskSpaceOshkYwBcxF</source>
        <translation>Disk space</translation>
    </message>
    <message>
        <source>PreviousStep</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>TheInstallation</source>
        <translation>Install</translation>
    </message>
</context>
<context>
    <name>DiskSpaceUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
    <message>
        <source>DiskSpaceOshkYwBcxF</source>
        <translation>Disk space</translation>
    </message>
    <message>
        <source>DriveUWzqBzMXmu</source>
        <translation>File system</translation>
    </message>
    <message>
        <source>TheRequiredSpaceDrqCiWRhQI</source>
        <translation>Space required</translation>
    </message>
    <message>
        <source>186MB</source>
        <translation>186MB</translation>
    </message>
    <message>
        <source>FreeSpace</source>
        <translation>Free space</translation>
    </message>
    <message>
        <source>1860MB</source>
        <translation>1860MB</translation>
    </message>
</context>
<context>
    <name>InstallingUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
    <message>
        <source>UndoMerge</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CompletedPageUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
    <message>
        <source>TheInstallationIsComntpKEzGx</source>
        <translation>The installation is complete</translation>
    </message>
    <message>
        <source>！</source>
        <translation>!</translation>
    </message>
    <message>
        <source>CreateAClientsideDesVsbrQlaK</source>
        <translation>Create a desktop shortcut</translation>
    </message>
    <message>
        <source>RunClientubSDsBQTkH</source>
        <translation>Run Korvane now</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Finish</translation>
    </message>
</context>
<context>
    <name>ComponentPageUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
    <message>
        <source>PreviousStep</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>TheInstallation</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>Components</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>DestinationFolderQYqURoDfgi</source>
        <translation>Install to</translation>
    </message>
    <message>
        <source>RequiredSpace</source>
        <translation>Space required:</translation>
    </message>
    <message>
        <source>185MB</source>
        <translation>185MB</translation>
    </message>
    <message>
        <source>FreeSpace</source>
        <translation>Free space:</translation>
    </message>
    <message>
        <source>688MB</source>
        <translation>688MB</translation>
    </message>
    <message>
        <source>DiskSpaceOshkYwBcxF</source>
        <translation>Disk space</translation>
    </message>
</context>
<context>
    <name>MaintainPageUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
    <message>
        <source>ModifyThe</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>Repair</translation>
    </message>
    <message>
        <source>UninstallMxlOleEEx</source>
        <translation>Uninstall</translation>
    </message>
    <message>
        <source>NextStep</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>UpdatePageUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
    <message>
        <source>NextStep</source>
        <translation>Update</translation>
    </message>
</context>
<context>
    <name>UnInstallCompletedUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
    <message>
        <source>Uninstalled</source>
        <translation>Korvane has been uninstalled</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Finish</translation>
    </message>
</context>
<context>
    <name>CancelPageUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane Setup</translation>
    </message>
    <message>
        <source>CancelledInstallatioeqAlPXqq</source>
        <translation>Installation cancelled</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>pellinor::CustomTitleWidget</name>
    <message>
        <source>FerrolinuZxkRHANyR</source>
        <translation>Korvane</translation>
    </message>
</context>
<context>
    <name>pellinor::LanguagePage</name>
    <message>
        <source>PleaseSelectALanguaghBVHWiai</source>
        <translation>Please choose the language of Korvane:</translation>
    </message>
</context>
<context>
    <name>pellinor::NoComponentPage</name>
    <message>
        <source>PleaseSelectTheInstaEnmhwCOK</source>
        <translation>Please choose the install folder.</translation>
    </message>
    <message>
        <source>InsufficientDiskSpacebIygpxwC</source>
        <translation>There is not enough free space in the chosen folder.</translation>
    </message>
</context>
<context>
    <name>pellinor::InstallingPage</name>
    <message>
        <source>ConfirmUninstallOemAjtmnj</source>
        <translation>Cancel the installation? The running step still goes on to its end.</translation>
    </message>
    <message>
        <source>CancellingAfterTheRunningStepQzTwMb</source>
        <translation>Cancelling...</translation>
    </message>
</context>
<context>
    <name>pellinor::MaintainPage</name>
    <message>
        <source>WelcomeTowJzvsjAe</source>
        <translation>Welcome to%1</translation>
    </message>
    <message>
        <source>FerrolinuZxkRHANyR</source>
        <translation>Korvane</translation>
    </message>
    <message>
        <source>InstallationAndMaintSYspPZRc</source>
        <translation>setup and maintenance</translation>
    </message>
    <message>
        <source>UseThisProgramToModiRnvpzHgm</source>
        <translation>Use this program to repair or remove the installed Korvane.</translation>
    </message>
    <message>
        <source>ModifyThe</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>ReselectTheProgramFuMzxEifHF</source>
        <translation>choose the program features again</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>Repair</translation>
    </message>
    <message>
        <source>RestoreInstalledSystDuwWimKx</source>
        <translation>install every program file again; your settings are kept</translation>
    </message>
    <message>
        <source>UninstallMxlOleEEx</source>
        <translation>Uninstall</translation>
    </message>
    <message>
        <source>RemoveAllInstalledFugiViMDdg</source>
        <translation>remove everything that was installed</translation>
    </message>
    <message>
        <source>DetermineTheUninstalfYANYiIa</source>
        <translation>Uninstall Korvane from this computer?</translation>
    </message>
</context>
<context>
    <name>pellinor::UpdatePage</name>
    <message>
        <source>WelcomeToUse</source>
        <translation>Welcome to the Korvane </translation>
    </message>
    <message>
        <source>InstallationAndMaintDIsyVTOu</source>
        <translation>setup and maintenance</translation>
    </message>
    <message>
        <source>The software will be upgraded from V%1 to V%2.</source>
        <translation>Korvane will be updated from V%1 to V%2.</translation>
    </message>
</context>
<context>
    <name>pellinor::MainWindow</name>
    <message>
        <source>TheFolderHoldsOtherFilesXrTqLw</source>
        <translation>The folder &quot;%1&quot; already holds other files. Please choose an empty or new folder.</translation>
    </message>
    <message>
        <source>TheClientIsRunningPrnptTrdtT</source>
        <translation>Korvane is running. Please close it and start the setup again.</translation>
    </message>
    <message>
        <source>TheCurrentSoftwareVeDmRBfFHV</source>
        <translation>A newer version of Korvane is already installed.</translation>
    </message>
    <message>
        <source>AnotherRunIsStillGoingOnWtqPzKd</source>
        <translation>An earlier run is still going on. Please wait until it has ended.</translation>
    </message>
    <message>
        <source>TheInstalledFolderCannotBeUsedQmVrJx</source>
        <translation>The recorded install folder "%1" cannot be used, so nothing was changed.</translation>
    </message>
    <message>
        <source>TheInstallationFailedAtStepKdWqPz</source>
        <translation>The installation failed: could not %1.</translation>
    </message>
    <message>
        <source>TheInstallerKnowsNoProductVdLsQe</source>
        <translation>The installer's configuration (AppConfig.xml) names no valid product, so nothing was installed.</translation>
    </message>
    <message>
        <source>TheFolderIsALinkHsWqTe</source>
        <translation>The folder &quot;%1&quot; is a link to another place. Please choose a folder that is not a link.</translation>
    </message>
    <message>
        <source>TheFolderIsAFileJdKmRv</source>
        <translation>&quot;%1&quot; is a file, not a folder. Please choose a folder.</translation>
    </message>
    <message>
        <source>TheFolderHoldsAPercentSignLtVxGn</source>
        <translation>The folder &quot;%1&quot; has a &quot;%&quot; in its path, from which desktop menus cannot start Korvane. Please choose a folder without &quot;%&quot;.</translation>
    </message>
    <message>
        <source>TheFolderCannotHoldTheInstallZbNcQy</source>
        <translation>Korvane cannot be installed into &quot;%1&quot;: it is the home folder, a folder of the system or a folder that holds one. Please choose a new folder.</translation>
    </message>
    <message>
        <source>TheInstallFolderLostItsMarkerPvRtYk</source>
        <translation>The install folder &quot;%1&quot; has lost its file &quot;%2&quot; and holds files that the install did not write, so nothing was changed. Move your own files out of it and delete the folder, then run the repair again.</translation>
    </message>
    <message>
        <source>TheUninstallFailedAtStepRwNcXe</source>
        <translation>The uninstall failed: could not %1.</translation>
    </message>
    <message>
        <source>AnotherInstallerIsRunningHvNqTs</source>
        <translation>Another Korvane installer or uninstaller is running. Let it end, then start this one again.</translation>
    </message>
    <message>
        <source>TheInstallerLockCannotBeTakenPwKzRd</source>
        <translation>It cannot be made sure that no other Korvane installer or uninstaller runs, so nothing was changed: %1</translation>
    </message>
    <message>
        <source>TheInstallationWasCancelledTakenBackRvXkPd</source>
        <translation>The installation was cancelled. What it had made has been taken back.</translation>
    </message>
    <message>
        <source>TheRunWasCancelledVersionKeptNwYhTs</source>
        <translation>The repair or update was cancelled. The installed version and language stay as they were; files it had already replaced stay in place, so run it again to complete them.</translation>
    </message>
    <message>
        <source>TheCompletionWasCancelledStartAgainJwRtNp</source>
        <translation>Completing the installation was cancelled. Korvane is still not completely installed: start the installer again to complete it.</translation>
    </message>
    <message>
        <source>TheFolderMayBeOnAnUnmountedDiskHsZqVc</source>
        <translation>If &quot;%1&quot; lay on a disk that is not mounted now, mount that disk and start the installer again.</translation>
    </message>
    <message>
        <source>ReplacedFilesStayRunTheRepairPkWvLd</source>
        <translation>The files it had already replaced stay in place, so Korvane now runs from a mix of old and new files: run the repair to complete them.</translation>
    </message>
    <message>
        <source>TheInstallIsStillUnfinishedStartAgainTgMxKa</source>
        <translation>Korvane is still not completely installed: start the installer again to complete it.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>StepNoneQwHxRb</source>
        <translation>none</translation>
    </message>
    <message>
        <source>StepCheckGuidTfLmPw</source>
        <translation>check the product GUID</translation>
    </message>
    <message>
        <source>StepCreateInstallDirVkRsNd</source>
        <translation>create the install folder</translation>
    </message>
    <message>
        <source>StepWriteRegistryJpQzXc</source>
        <translation>write the registry entry</translation>
    </message>
    <message>
        <source>StepExtractComponentsMwTbGh</source>
        <translation>install the program files</translation>
    </message>
    <message>
        <source>StepInstallRunTimesZsYdKf</source>
        <translation>install the runtimes</translation>
    </message>
    <message>
        <source>StepDeployUninstallerNqVeLa</source>
        <translation>deploy the uninstaller</translation>
    </message>
    <message>
        <source>StepWriteLanguageSettingRbXpWu</source>
        <translation>write the language setting</translation>
    </message>
    <message>
        <source>StepCreateShortcutsHgMcQt</source>
        <translation>create the shortcuts</translation>
    </message>
    <message>
        <source>StepReadInstallPathDkWzNs</source>
        <translation>read the install folder</translation>
    </message>
    <message>
        <source>StepRemoveInstallDirPfJvYe</source>
        <translation>remove the install folder</translation>
    </message>
    <message>
        <source>StepRemoveShortcutsCtBrKm</source>
        <translation>remove the shortcuts</translation>
    </message>
    <message>
        <source>StepClearRegistryLxGqSv</source>
        <translation>clear the registry entry</translation>
    </message>
    <message>
        <source>TheUninstallFolderLostItsMarkerJmQwRs</source>
        <translation>The install folder &quot;%1&quot; has lost its file &quot;%2&quot; and holds files that the install did not write, so it was left in place. Move your own files out of it and delete the folder, then run the uninstall again.</translation>
    </message>
    <message>
        <source>DetermineYTtNUlSLQD</source>
        <translation>Uninstall</translation>
    </message>
    <message>
        <source>UndoMerge</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>TheSoftwareWillBeUpgfNYDaZlS</source>
        <translation>Korvane will be updated from V%1 to V%2.</translation>
    </message>
    <message>
        <source>WritingTheRegistryQAbhbSHtLc</source>
        <translation>Writing the uninstall entry...</translation>
    </message>
    <message>
        <source>WriteRegistryCompletyybNhJYd</source>
        <translation>Uninstall entry written</translation>
    </message>
    <message>
        <source>InstallingComponentsqpVUotjv</source>
        <translation>Installing the program files (your settings are kept)...</translation>
    </message>
    <message>
        <source>CreateAMenulzLNyDH</source>
        <translation>Creating the menu entries</translation>
    </message>
    <message>
        <source>End</source>
        <translation> - done</translation>
    </message>
    <message>
        <source>BeganToUnloadWkJrSaJaAq</source>
        <translation>Uninstalling...</translation>
    </message>
    <message>
        <source>DeleteShortcutULXVgdVTs</source>
        <translation>Removing the shortcuts...</translation>
    </message>
    <message>
        <source>ClearTheRegistryeuyqTkYHjj</source>
        <translation>Clearing the uninstall entry...</translation>
    </message>
    <message>
        <source>Uninstalled</source>
        <translation>Uninstalled</translation>
    </message>
    <message>
        <source>StepCancelledHwTzRk</source>
        <translation>finish: it was cancelled</translation>
    </message>
    <message>
        <source>StepWriteInstallListMqTdVr</source>
        <translation>write the list of installed files</translation>
    </message>
    <message>
        <source>ReasonNoSpaceLeftQsWdNv</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>ReasonReadOnlyFileSystemHtKcPe</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>ReasonPermissionDeniedZmRwYb</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>ReasonDiskQuotaExceededLvGnXs</source>
        <translation>your disk quota is used up</translation>
    </message>
    <message>
        <source>ReasonNameTooLongBcJtRq</source>
        <translation>a name is too long</translation>
    </message>
    <message>
        <source>FailureCannotWriteHqZpVd</source>
        <translation>&quot;%1&quot; cannot be written: %2.</translation>
    </message>
    <message>
        <source>FailureCannotWriteNoReasonGsTwLc</source>
        <translation>&quot;%1&quot; cannot be written.</translation>
    </message>
    <message>
        <source>FailureFolderCannotBeMadeRnKsWa</source>
        <translation>The folder &quot;%1&quot; cannot be made: %2.</translation>
    </message>
    <message>
        <source>FailureVersionNotRecordedTkWsQm</source>
        <translation>The version and language cannot be written into the uninstall entry.</translation>
    </message>
    <message>
        <source>FailureEntryNotWrittenBvHsLq</source>
        <translation>The uninstall entry cannot be written.</translation>
    </message>
    <message>
        <source>FailureComponentNotInstalledTzPfMa</source>
        <translation>Component %1 was not installed. %2</translation>
    </message>
    <message>
        <source>FailureUninstallerNotDeployedXcRnJw</source>
        <translation>The uninstaller was not put in place. %1</translation>
    </message>
    <message>
        <source>FailureZipEntryRefusedDfPwKs</source>
        <translation>The archive holds an entry that may not be unpacked: &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>FailureZipDamagedGhRtWn</source>
        <translation>The archive &quot;%1&quot; is damaged.</translation>
    </message>
    <message>
        <source>FailureZipCannotOpenNcVqLs</source>
        <translation>The archive &quot;%1&quot; cannot be opened.</translation>
    </message>
    <message>
        <source>FailureZipDamagedEntryKmXbTe</source>
        <translation>The entry &quot;%1&quot; of the archive is damaged.</translation>
    </message>
    <message>
        <source>FailureZipTargetSvLmQa</source>
        <translation>The folder &quot;%1&quot; cannot be unpacked into.</translation>
    </message>
    <message>
        <source>FailureZipFolderInTheWayHwPcRz</source>
        <translation>A folder stands where the file &quot;%1&quot; goes.</translation>
    </message>
    <message>
        <source>TheInstallFolderWasNotFoundZpKwRd</source>
        <translation>The links and the uninstall entry of Korvane were removed. Its install folder &quot;%1&quot; was missing or empty, so no program files were removed; if it lies on a disk that is not mounted now, Korvane&#x27;s files are still on that disk.</translation>
    </message>
    <message>
        <source>TheInstallFolderWasKeptMbTqWs</source>
        <translation>Korvane&#x27;s files, links and uninstall entry were removed. The folder &quot;%1&quot; was kept: it holds files that Korvane did not install.</translation>
    </message>
    <message>
        <source>TheEmptyInstallFolderWasKeptHnRzQp</source>
        <translation>Korvane&#x27;s files, links and uninstall entry were removed. The empty folder &quot;%1&quot; stays: it was there before the install.</translation>
    </message>
    <message>
        <source>AnUnfinishedInstallWillBeCompletedRkVwQz</source>
        <translation>An earlier installation of Korvane did not finish. It will be completed with V%1.</translation>
    </message>
    <message>
        <source>CompleteTheInstallationBtnPqRz</source>
        <translation>Complete</translation>
    </message>
</context>
<context>
    <name>Morwick::CBaseDialogWithBottom</name>
    <message>
        <source>MorwickConfirmBtn</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>MorwickCancelBtn</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>pellinor::CompletedPage</name>
    <message>
        <source>TheDesktopLinkCannotBeMadeKvRwPq</source>
        <translation>The desktop link could not be made: %1</translation>
    </message>
    <message>
        <source>TheProgramCannotBeStartedMzQxLt</source>
        <translation>Korvane could not be started: %1</translation>
    </message>
</context>
</TS>
