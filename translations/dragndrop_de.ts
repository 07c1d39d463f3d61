<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
  <context>
    <name>DropMenu</name>
    <message>
      <source>&amp;Copy Here</source>
      <translation>Hierher &amp;kopieren</translation>
    </message>
    <message>
      <source>&amp;Move Here</source>
      <translation>Hierher &amp;verschieben</translation>
    </message>
    <message>
      <source>C&amp;ancel</source>
      <translation>&amp;Abbrechen</translation>
    </message>
    <message>
      <source>&amp;Link Here</source>
      <translation>Hierher &amp;verknüpfen</translation>
    </message>
  </context>
  <context>
    <name>Playground</name>
    <message>
      <source>Cannot write %1: %2</source>
      <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
      <source>Cannot create the folder %1.</source>
      <translation>Der Ordner %1 kann nicht angelegt werden.</translation>
    </message>
  </context>
  <context>
    <name>QObject</name>
    <message>
      <source>Cancel</source>
      <translation>Abbrechen</translation>
    </message>
    <message>
      <source>Progress</source>
      <translation>Fortschritt</translation>
    </message>
    <message>
      <source>Directory %1 already exists.</source>
      <translation>Das Verzeichnis %1 existiert bereits.</translation>
    </message>
    <message>
      <source>File %1 already exists.</source>
      <translation>Die Datei %1 existiert bereits.</translation>
    </message>
    <message>
      <source>Rename failed</source>
      <translation>Umbenennen fehlgeschlagen</translation>
    </message>
    <message>
      <source>Cannot rename directory %1.</source>
      <translation>Das Verzeichnis %1 kann nicht umbenannt werden.</translation>
    </message>
    <message>
      <source>Cannot rename file %1.</source>
      <translation>Die Datei %1 kann nicht umbenannt werden.</translation>
    </message>
    <message>
      <source>Copy failed</source>
      <translation>Kopieren fehlgeschlagen</translation>
    </message>
    <message>
      <source>Object %1 is a symbolic link. </source>
      <translation>Das Objekt %1 ist ein symbolischer Link. </translation>
    </message>
    <message>
      <source>Cannot copy a symbolic link.</source>
      <translation>Ein symbolischer Link kann nicht kopiert werden.</translation>
    </message>
    <message>
      <source>Cannot copy file %1.
</source>
      <translation>Die Datei %1 kann nicht kopiert werden.
</translation>
    </message>
    <message>
      <source>This file doesn't exist.</source>
      <translation>Diese Datei existiert nicht.</translation>
    </message>
    <message>
      <source>Cannot read this file. Check permission.</source>
      <translation>Diese Datei kann nicht gelesen werden. Prüfen Sie die Zugriffsrechte.</translation>
    </message>
    <message>
      <source>Paste warning</source>
      <translation>Warnung beim Einfügen</translation>
    </message>
    <message>
      <source>Source %1
and destination %2
are identical. 
Item not pasted.</source>
      <translation>Quelle %1
und Ziel %2
sind identisch. 
Element nicht eingefügt.</translation>
    </message>
    <message>
      <source>A file %1 already exists in directory %2.
</source>
      <translation>Im Verzeichnis %2 existiert bereits eine Datei %1.
</translation>
    </message>
    <message>
      <source>Do you want to overwrite it?</source>
      <translation>Möchten Sie sie überschreiben?</translation>
    </message>
    <message>
      <source>Copy warning!</source>
      <translation>Warnung beim Kopieren!</translation>
    </message>
    <message>
      <source>Cannot open file %1 for reading. Check permission.</source>
      <translation>Die Datei %1 kann nicht zum Lesen geöffnet werden. Prüfen Sie die Zugriffsrechte.</translation>
    </message>
    <message>
      <source>Cannot open file %1 for writing. Check permission.</source>
      <translation>Die Datei %1 kann nicht zum Schreiben geöffnet werden. Prüfen Sie die Zugriffsrechte.</translation>
    </message>
    <message>
      <source>Copying %1
in %2</source>
      <translation>Kopiere %1
nach %2</translation>
    </message>
    <message>
      <source>Please Wait</source>
      <translation>Bitte warten</translation>
    </message>
    <message>
      <source>Cannot read file %1.
</source>
      <translation>Die Datei %1 kann nicht gelesen werden.
</translation>
    </message>
    <message>
      <source>The file was not copied: %1.</source>
      <translation>Die Datei wurde nicht kopiert: %1.</translation>
    </message>
    <message>
      <source>Cannot write file %1.
</source>
      <translation>Die Datei %1 kann nicht geschrieben werden.
</translation>
    </message>
    <message>
      <source>Cannot copy file:
%1 
into directory: %2
</source>
      <translation>Die Datei:
%1 
kann nicht in das Verzeichnis %2 kopiert werden
</translation>
    </message>
    <message>
      <source>Cannot create directory %1.</source>
      <translation>Das Verzeichnis %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
      <source>Copying %1</source>
      <translation>Kopiere %1</translation>
    </message>
    <message>
      <source>You are about to copy %1 files </source>
      <translation>Sie kopieren gleich %1 Dateien </translation>
    </message>
    <message>
      <source>You are about to copy %1 </source>
      <translation>Sie kopieren gleich %1 </translation>
    </message>
    <message>
      <source>You are about to copy:

%1,
</source>
      <translation>Sie kopieren gleich:

%1,
</translation>
    </message>
    <message>
      <source>%1,
</source>
      <translation>%1,
</translation>
    </message>
    <message>
      <source>and %1,

</source>
      <translation>und %1,

</translation>
    </message>
    <message>
      <source>Copy impossible</source>
      <translation>Kopieren nicht möglich</translation>
    </message>
    <message>
      <source>Target directory does not exist. Some files might have been deleted outside the application.
 Refresh the icon pane.</source>
      <translation>Das Zielverzeichnis existiert nicht. Einige Dateien wurden vielleicht außerhalb der Anwendung gelöscht.
 Aktualisieren Sie die Symbolansicht.</translation>
    </message>
    <message>
      <source>Copy file error !</source>
      <translation>Fehler beim Kopieren !</translation>
    </message>
    <message>
      <source>Target %1 is not a directory.</source>
      <translation>Das Ziel %1 ist kein Verzeichnis.</translation>
    </message>
    <message>
      <source>Cannot write in directory %1.
</source>
      <translation>In das Verzeichnis %1 kann nicht geschrieben werden.
</translation>
    </message>
    <message>
      <source>Check permission.</source>
      <translation>Prüfen Sie die Zugriffsrechte.</translation>
    </message>
    <message>
      <source>in %1, are you sure?</source>
      <translation>nach %1. Sind Sie sicher?</translation>
    </message>
    <message>
      <source>Copy confirmation!</source>
      <translation>Kopieren bestätigen!</translation>
    </message>
    <message>
      <source>Copying...</source>
      <translation>Kopiere...</translation>
    </message>
    <message>
      <source>Please wait</source>
      <translation>Bitte warten</translation>
    </message>
    <message>
      <source>Some files may have been deleted outside the application.
 Refresh the icon pane.</source>
      <translation>Einige Dateien wurden möglicherweise außerhalb der Anwendung gelöscht.
 Aktualisieren Sie die Symbolansicht.</translation>
    </message>
    <message>
      <source>Source and destination are identical. Item(s) not pasted.</source>
      <translation>Quelle und Ziel sind identisch. Element(e) nicht eingefügt.</translation>
    </message>
    <message>
      <source>Cannot copy directory:
%1
into directory:
%2.
</source>
      <translation>Das Verzeichnis:
%1
kann nicht in das Verzeichnis:
%2 kopiert werden.
</translation>
    </message>
    <message>
      <source>Cannot create directory %1
. Check permission.</source>
      <translation>Das Verzeichnis %1
kann nicht angelegt werden. Prüfen Sie die Zugriffsrechte.</translation>
    </message>
    <message>
      <source>Directory %1 is a symbolic link. </source>
      <translation>Das Verzeichnis %1 ist ein symbolischer Link. </translation>
    </message>
    <message>
      <source>Source directory: 
%1 
contains target directory: 
%2

</source>
      <translation>Das Quellverzeichnis: 
%1 
enthält das Zielverzeichnis: 
%2

</translation>
    </message>
    <message>
      <source>Cannot copy an object into itself!</source>
      <translation>Ein Objekt kann nicht in sich selbst kopiert werden!</translation>
    </message>
    <message>
      <source>Cannot copy directory %1.
</source>
      <translation>Das Verzeichnis %1 kann nicht kopiert werden.
</translation>
    </message>
    <message>
      <source>This directory doesn't exist.</source>
      <translation>Dieses Verzeichnis existiert nicht.</translation>
    </message>
    <message>
      <source>Cannot read this directory. Check permission.</source>
      <translation>Dieses Verzeichnis kann nicht gelesen werden. Prüfen Sie die Zugriffsrechte.</translation>
    </message>
    <message>
      <source>Cannot copy in directory %1.
</source>
      <translation>In das Verzeichnis %1 kann nicht kopiert werden.
</translation>
    </message>
    <message>
      <source>Cannot write in this directory. Check permission.</source>
      <translation>In dieses Verzeichnis kann nicht geschrieben werden. Prüfen Sie die Zugriffsrechte.</translation>
    </message>
    <message>
      <source>You are about to move %1 </source>
      <translation>Sie verschieben gleich %1 </translation>
    </message>
    <message>
      <source>You are about to move:

%1,
</source>
      <translation>Sie verschieben gleich:

%1,
</translation>
    </message>
    <message>
      <source>You are about to move %1 files </source>
      <translation>Sie verschieben gleich %1 Dateien </translation>
    </message>
    <message>
      <source>Move confirmation!</source>
      <translation>Verschieben bestätigen!</translation>
    </message>
    <message>
      <source>Move impossible</source>
      <translation>Verschieben nicht möglich</translation>
    </message>
    <message>
      <source>Target directory does not exist. Some files might have been deleted outside the application.
 Refresh the icon pane</source>
      <translation>Das Zielverzeichnis existiert nicht. Einige Dateien wurden vielleicht außerhalb der Anwendung gelöscht.
 Aktualisieren Sie die Symbolansicht</translation>
    </message>
    <message>
      <source>Move file error !</source>
      <translation>Fehler beim Verschieben !</translation>
    </message>
    <message>
      <source>Move failed</source>
      <translation>Verschieben fehlgeschlagen</translation>
    </message>
    <message>
      <source>Cannot move an object into itself!</source>
      <translation>Ein Objekt kann nicht in sich selbst verschoben werden!</translation>
    </message>
    <message>
      <source>Cannot move a symbolic link.</source>
      <translation>Ein symbolischer Link kann nicht verschoben werden.</translation>
    </message>
    <message>
      <source>Move warning</source>
      <translation>Warnung beim Verschieben</translation>
    </message>
    <message>
      <source>Source and destination are identical. Item(s) not moved.</source>
      <translation>Quelle und Ziel sind identisch. Element(e) nicht verschoben.</translation>
    </message>
    <message>
      <source>Move warning!</source>
      <translation>Warnung beim Verschieben!</translation>
    </message>
    <message>
      <source>An object %1 already exists in directory %2.</source>
      <translation>Im Verzeichnis %2 existiert bereits ein Objekt %1.</translation>
    </message>
    <message>
      <source> Do you want to overwrite it?</source>
      <translation> Möchten Sie es überschreiben?</translation>
    </message>
    <message>
      <source>Cannot move %1 %2.</source>
      <translation>%1 %2 kann nicht verschoben werden.</translation>
    </message>
    <message>
      <source>Cannot move %1 %2.
</source>
      <translation>%1 %2 kann nicht verschoben werden.
</translation>
    </message>
    <message>
      <source>The file system of %1 loses the content of a directory that is renamed.</source>
      <translation>Das Dateisystem von %1 verliert den Inhalt eines Verzeichnisses, das umbenannt wird.</translation>
    </message>
    <message>
      <source>The file system of %1 cannot store the name %2.</source>
      <translation>Das Dateisystem von %1 kann den Namen %2 nicht speichern.</translation>
    </message>
    <message>
      <source>file</source>
      <translation>Datei</translation>
    </message>
    <message>
      <source>directory</source>
      <translation>Verzeichnis</translation>
    </message>
    <message>
      <source>Please check permissions of the %1 and its parents.</source>
      <translation>Bitte prüfen Sie die Berechtigungen für %1 und die übergeordneten Verzeichnisse.</translation>
    </message>
    <message>
      <source>The name is too long for the target directory %1.</source>
      <translation>Der Name ist für das Zielverzeichnis %1 zu lang.</translation>
    </message>
    <message>
      <source>Remove failed</source>
      <translation>Löschen fehlgeschlagen</translation>
    </message>
    <message>
      <source>Cannot remove file %1.
Check permission.</source>
      <translation>Die Datei %1 kann nicht gelöscht werden.
Prüfen Sie die Zugriffsrechte.</translation>
    </message>
    <message>
      <source>Cannot remove directory %1.
Check permission.</source>
      <translation>Das Verzeichnis %1 kann nicht gelöscht werden.
Prüfen Sie die Zugriffsrechte.</translation>
    </message>
    <message>
      <source>Cannot remove directory %1.
Another file system is mounted there.</source>
      <translation>Das Verzeichnis %1 kann nicht gelöscht werden.
Dort ist ein anderes Dateisystem eingehängt.</translation>
    </message>
    <message>
      <source>Cannot remove %1.
A path that ends in &quot;.&quot; or &quot;..&quot; is never removed.</source>
      <translation>%1 kann nicht gelöscht werden.
Ein Pfad, der auf „.“ oder „..“ endet, wird nie gelöscht.</translation>
    </message>
    <message>
      <source>Cannot remove directory %1.
It is the root directory.</source>
      <translation>Das Verzeichnis %1 kann nicht gelöscht werden.
Es ist das Wurzelverzeichnis.</translation>
    </message>
    <message>
      <source>Cannot remove the content of directory %1.
It is the root directory.</source>
      <translation>Der Inhalt des Verzeichnisses %1 kann nicht gelöscht werden.
Es ist das Wurzelverzeichnis.</translation>
    </message>
    <message>
      <source>It is a symbolic link. Nothing is written through a link.</source>
      <translation>Es ist eine symbolische Verknüpfung. Durch eine Verknüpfung wird nichts geschrieben.</translation>
    </message>
    <message>
      <source>Its copy in %1 is not the same as the original.</source>
      <translation>Seine Kopie in %1 stimmt nicht mit dem Original überein.</translation>
    </message>
    <message>
      <source>Its copy in %1 could not be written to the disk.</source>
      <translation>Seine Kopie in %1 konnte nicht auf den Datenträger geschrieben werden.</translation>
    </message>
    <message>
      <source>What was copied of it to %1 could not all be removed again.</source>
      <translation>Was davon nach %1 kopiert wurde, konnte nicht vollständig wieder entfernt werden.</translation>
    </message>
  </context>
  <context>
    <name>Selection</name>
    <message>
      <source>1 item selected</source>
      <translation>1 Element ausgewählt</translation>
    </message>
    <message>
      <source>%1 items selected</source>
      <translation>%1 Elemente ausgewählt</translation>
    </message>
    <message>
      <source>%1, at least %2 (some folders could not be read)</source>
      <translation>%1, mindestens %2 (einige Ordner konnten nicht gelesen werden)</translation>
    </message>
    <message>
      <source>%1, %2</source>
      <translation>%1, %2</translation>
    </message>
    <message>
      <source>%1, measuring…</source>
      <translation>%1, wird gemessen …</translation>
    </message>
    <message>
      <source>1 folder</source>
      <translation>1 Ordner</translation>
    </message>
    <message>
      <source>%1 folders</source>
      <translation>%1 Ordner</translation>
    </message>
    <message>
      <source>1 file</source>
      <translation>1 Datei</translation>
    </message>
    <message>
      <source>%1 files</source>
      <translation>%1 Dateien</translation>
    </message>
    <message>
      <source>%1, %2, %3 free</source>
      <translation>%1, %2, %3 frei</translation>
    </message>
  </context>
  <context>
    <name>main</name>
    <message>
      <source>Two icon panes between which files are copied and moved.</source>
      <translation>Zwei Symbolansichten, zwischen denen Dateien kopiert und verschoben werden.</translation>
    </message>
    <message>
      <source>Print icon positions, accepted drags and shown dialogs on standard output.</source>
      <translation>Symbolpositionen, angenommene Ziehvorgänge und gezeigte Dialoge auf der Standardausgabe melden.</translation>
    </message>
    <message>
      <source>At most two folders, please.</source>
      <translation>Bitte höchstens zwei Ordner angeben.</translation>
    </message>
    <message>
      <source>There is no folder %1.</source>
      <translation>Es gibt keinen Ordner %1.</translation>
    </message>
    <message>
      <source>Playground</source>
      <translation>Spielplatz</translation>
    </message>
    <message>
      <source>Playground: %1</source>
      <translation>Spielplatz: %1</translation>
    </message>
    <message>
      <source>One or two folders to open; without, those of the last run or the playground.</source>
      <translation>Ein oder zwei Ordner zum Öffnen; ohne Angabe die des letzten Laufs oder der Spielplatz.</translation>
    </message>
    <message>
      <source>%1 of the last run is no longer there; showing %2.</source>
      <translation>%1 aus der letzten Sitzung gibt es nicht mehr; angezeigt wird %2.</translation>
    </message>
  </context>
  <context>
    <name>panes::IconPane</name>
    <message>
      <source>Up</source>
      <translation>Hoch</translation>
    </message>
    <message>
      <source>The folder this pane shows; type a path and press Return. Tab completes the path.</source>
      <translation>Der Ordner dieser Ansicht; geben Sie einen Pfad ein und drücken Sie die Eingabetaste. Die Tabulatortaste vervollständigt den Pfad.</translation>
    </message>
    <message>
      <source>Show the folder that holds this one</source>
      <translation>Den übergeordneten Ordner zeigen</translation>
    </message>
    <message>
      <source>Location</source>
      <translation>Ort</translation>
    </message>
    <message>
      <source>There is no folder %1.</source>
      <translation>Es gibt keinen Ordner %1.</translation>
    </message>
    <message>
      <source>Do you really want to delete %1?</source>
      <translation>Möchten Sie %1 wirklich löschen?</translation>
    </message>
    <message>
      <source>Do you really want to delete these %1 items?</source>
      <translation>Möchten Sie diese %1 Elemente wirklich löschen?</translation>
    </message>
    <message>
      <source>Delete</source>
      <translation>Löschen</translation>
    </message>
    <message>
      <source>Left pane</source>
      <translation>Linker Bereich</translation>
    </message>
    <message>
      <source>Files of the left pane</source>
      <translation>Dateien im linken Bereich</translation>
    </message>
    <message>
      <source>Location of the left pane</source>
      <translation>Ort des linken Bereichs</translation>
    </message>
    <message>
      <source>Right pane</source>
      <translation>Rechter Bereich</translation>
    </message>
    <message>
      <source>Files of the right pane</source>
      <translation>Dateien im rechten Bereich</translation>
    </message>
    <message>
      <source>Location of the right pane</source>
      <translation>Ort des rechten Bereichs</translation>
    </message>
    <message>
      <source>Pane %1</source>
      <translation>Bereich %1</translation>
    </message>
    <message>
      <source>Files of pane %1</source>
      <translation>Dateien in Bereich %1</translation>
    </message>
    <message>
      <source>Location of pane %1</source>
      <translation>Ort von Bereich %1</translation>
    </message>
    <message>
      <source>Active pane</source>
      <translation>Aktiver Bereich</translation>
    </message>
    <message>
      <source>Do you really want to move these %1 items to the Trash?</source>
      <translation>Möchten Sie diese %1 Elemente wirklich in den Papierkorb verschieben?</translation>
    </message>
    <message>
      <source>Move to Trash</source>
      <translation>In den Papierkorb verschieben</translation>
    </message>
    <message>
      <source>%1 (%2)</source>
      <translation>%1 (%2)</translation>
    </message>
    <message>
      <source>These items cannot be moved to the Trash:
%1

Delete them for good? This cannot be undone.</source>
      <translation>Diese Elemente können nicht in den Papierkorb verschoben werden:
%1

Endgültig löschen? Das kann nicht rückgängig gemacht werden.</translation>
    </message>
    <message>
      <source>%1 of %2 items could not be deleted:
%3</source>
      <translation>%1 von %2 Elementen konnten nicht gelöscht werden:
%3</translation>
    </message>
    <message>
      <source>Do you really want to move %1 to the Trash?</source>
      <translation>Möchten Sie %1 wirklich in den Papierkorb verschieben?</translation>
    </message>
    <message>
      <source>&amp;Open</source>
      <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
      <source>Cu&amp;t</source>
      <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
      <source>&amp;Copy</source>
      <translation>&amp;Kopieren</translation>
    </message>
    <message>
      <source>&amp;Paste</source>
      <translation>&amp;Einfügen</translation>
    </message>
    <message>
      <source>&amp;Rename</source>
      <translation>&amp;Umbenennen</translation>
    </message>
    <message>
      <source>&amp;Move to Trash</source>
      <translation>In den &amp;Papierkorb verschieben</translation>
    </message>
    <message>
      <source>&amp;Delete Permanently</source>
      <translation>&amp;Endgültig löschen</translation>
    </message>
    <message>
      <source>P&amp;roperties</source>
      <translation>Ei&amp;genschaften</translation>
    </message>
    <message>
      <source>Copy of &quot;%1&quot; into %2</source>
      <translation>Kopieren von „%1“ nach %2</translation>
    </message>
    <message>
      <source>Move of &quot;%1&quot; into %2</source>
      <translation>Verschieben von „%1“ nach %2</translation>
    </message>
    <message>
      <source>Copy of %1 items into %2</source>
      <translation>Kopieren von %1 Elementen nach %2</translation>
    </message>
    <message>
      <source>Move of %1 items into %2</source>
      <translation>Verschieben von %1 Elementen nach %2</translation>
    </message>
    <message>
      <source>Move of &quot;%1&quot; to the Trash</source>
      <translation>Verschieben von „%1“ in den Papierkorb</translation>
    </message>
    <message>
      <source>Deletion of &quot;%1&quot;</source>
      <translation>Löschen von „%1“</translation>
    </message>
    <message>
      <source>Move of %1 items to the Trash</source>
      <translation>Verschieben von %1 Elementen in den Papierkorb</translation>
    </message>
    <message>
      <source>Deletion of %1 items</source>
      <translation>Löschen von %1 Elementen</translation>
    </message>
    <message>
      <source>%1 is no longer there (removed, renamed or unmounted); showing %2.</source>
      <translation>%1 gibt es nicht mehr (gelöscht, umbenannt oder ausgehängt); angezeigt wird %2.</translation>
    </message>
    <message>
      <source>New Folder</source>
      <translation>Neuer Ordner</translation>
    </message>
    <message>
      <source>New &amp;Folder</source>
      <translation>Neuer &amp;Ordner</translation>
    </message>
    <message>
      <source>The folder %1 could not be made: %2</source>
      <translation>Der Ordner %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
      <source>File details of the left pane</source>
      <translation>Dateidetails des linken Bereichs</translation>
    </message>
    <message>
      <source>File details of the right pane</source>
      <translation>Dateidetails des rechten Bereichs</translation>
    </message>
    <message>
      <source>File details of pane %1</source>
      <translation>Dateidetails des Bereichs %1</translation>
    </message>
  </context>
  <context>
    <name>panes::LogDock</name>
    <message>
      <source>Log</source>
      <translation>Protokoll</translation>
    </message>
    <message>
      <source>Time</source>
      <translation>Zeit</translation>
    </message>
    <message>
      <source>Message</source>
      <translation>Meldung</translation>
    </message>
    <message>
      <source>Details</source>
      <translation>Details</translation>
    </message>
    <message>
      <source>Off</source>
      <translation>Aus</translation>
    </message>
    <message>
      <source>Errors</source>
      <translation>Fehler</translation>
    </message>
    <message>
      <source>Warnings</source>
      <translation>Warnungen</translation>
    </message>
    <message>
      <source>Information</source>
      <translation>Informationen</translation>
    </message>
    <message>
      <source>Debug</source>
      <translation>Fehlersuche</translation>
    </message>
    <message>
      <source>Clear</source>
      <translation>Leeren</translation>
    </message>
    <message>
      <source>Library log level:</source>
      <translation>Protokollstufe der Bibliothek:</translation>
    </message>
    <message>
      <source>Copy failed</source>
      <translation>Kopieren fehlgeschlagen</translation>
    </message>
    <message>
      <source>Move failed</source>
      <translation>Verschieben fehlgeschlagen</translation>
    </message>
    <message>
      <source>Remove failed</source>
      <translation>Entfernen fehlgeschlagen</translation>
    </message>
    <message>
      <source>Rename failed</source>
      <translation>Umbenennen fehlgeschlagen</translation>
    </message>
    <message>
      <source>Log of problems</source>
      <translation>Protokoll der Probleme</translation>
    </message>
    <message>
      <source>%1
Level: %2
Message id: %3
Source: %4
Function: %5</source>
      <translation>%1
Stufe: %2
Meldungskennung: %3
Quelle: %4
Funktion: %5</translation>
    </message>
  </context>
  <context>
    <name>panes::MainWindow</name>
    <message>
      <source>DragNDrop Panes</source>
      <translation>DragNDrop Panes</translation>
    </message>
    <message>
      <source>&amp;File</source>
      <translation>&amp;Datei</translation>
    </message>
    <message>
      <source>&amp;Quit</source>
      <translation>&amp;Beenden</translation>
    </message>
    <message>
      <source>&amp;Edit</source>
      <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
      <source>&amp;Copy</source>
      <translation>&amp;Kopieren</translation>
    </message>
    <message>
      <source>Cu&amp;t</source>
      <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
      <source>&amp;Paste</source>
      <translation>&amp;Einfügen</translation>
    </message>
    <message>
      <source>&amp;Rename</source>
      <translation>&amp;Umbenennen</translation>
    </message>
    <message>
      <source>&amp;Go</source>
      <translation>&amp;Gehe zu</translation>
    </message>
    <message>
      <source>&amp;Up</source>
      <translation>&amp;Hoch</translation>
    </message>
    <message>
      <source>&amp;View</source>
      <translation>&amp;Ansicht</translation>
    </message>
    <message>
      <source>Show &amp;Hidden Files</source>
      <translation>&amp;Versteckte Dateien zeigen</translation>
    </message>
    <message>
      <source>&amp;Settings</source>
      <translation>&amp;Einstellungen</translation>
    </message>
    <message>
      <source>Number taken names automatically</source>
      <translation>Vergebene Namen automatisch nummerieren</translation>
    </message>
    <message>
      <source>A moved item whose name is taken in the receiving folder gets a free numbered name instead of replacing the other.</source>
      <translation>Ein verschobenes Element, dessen Name im Zielordner vergeben ist, erhält einen freien nummerierten Namen, statt das andere zu ersetzen.</translation>
    </message>
    <message>
      <source>&amp;Move to Trash</source>
      <translation>In den &amp;Papierkorb verschieben</translation>
    </message>
    <message>
      <source>&amp;Delete Permanently</source>
      <translation>&amp;Endgültig löschen</translation>
    </message>
    <message>
      <source>Ask before copying and moving</source>
      <translation>Vor dem Kopieren und Verschieben fragen</translation>
    </message>
    <message>
      <source>Drops and pastes ask once more before they copy or move, although the keys or the drop menu chose already.</source>
      <translation>Ablegen und Einfügen fragen noch einmal, bevor sie kopieren oder verschieben, auch wenn die Tasten oder das Ablegemenü schon gewählt haben.</translation>
    </message>
    <message>
      <source>&amp;Undo</source>
      <translation>&amp;Rückgängig</translation>
    </message>
    <message>
      <source>Re&amp;do</source>
      <translation>&amp;Wiederholen</translation>
    </message>
    <message>
      <source>&amp;Undo %1</source>
      <translation>&amp;Rückgängig: %1</translation>
    </message>
    <message>
      <source>Re&amp;do %1</source>
      <translation>&amp;Wiederholen: %1</translation>
    </message>
    <message>
      <source>P&amp;roperties</source>
      <translation>Ei&amp;genschaften</translation>
    </message>
    <message>
      <source>&amp;Sort By</source>
      <translation>&amp;Sortieren nach</translation>
    </message>
    <message>
      <source>&amp;Name</source>
      <translation>&amp;Name</translation>
    </message>
    <message>
      <source>&amp;Size</source>
      <translation>&amp;Größe</translation>
    </message>
    <message>
      <source>&amp;Date Modified</source>
      <translation>Änderungs&amp;datum</translation>
    </message>
    <message>
      <source>Quit</source>
      <translation>Beenden</translation>
    </message>
    <message>
      <source>A copy or move is still running. Stop it and quit?</source>
      <translation>Ein Kopier- oder Verschiebevorgang läuft noch. Abbrechen und beenden?</translation>
    </message>
    <message>
      <source>New &amp;Folder</source>
      <translation>Neuer &amp;Ordner</translation>
    </message>
    <message>
      <source>&amp;Icons</source>
      <translation>&amp;Symbole</translation>
    </message>
    <message>
      <source>&amp;Details</source>
      <translation>&amp;Details</translation>
    </message>
    <message>
      <source>&amp;Type</source>
      <translation>&amp;Typ</translation>
    </message>
    <message>
      <source>D&amp;escending</source>
      <translation>&amp;Absteigend</translation>
    </message>
    <message>
      <source>&amp;Other Pane</source>
      <translation>&amp;Anderer Bereich</translation>
    </message>
    <message>
      <source>&amp;Back</source>
      <translation>&amp;Zurück</translation>
    </message>
    <message>
      <source>&amp;Forward</source>
      <translation>&amp;Vor</translation>
    </message>
    <message>
      <source>&amp;Location…</source>
      <translation>&amp;Ort …</translation>
    </message>
    <message>
      <source>&amp;Reload</source>
      <translation>&amp;Neu laden</translation>
    </message>
    <message>
      <source>%1 – DragNDrop Panes</source>
      <translation>%1 – DragNDrop Panes</translation>
    </message>
    <message>
      <source>Status bar</source>
      <translation>Statusleiste</translation>
    </message>
  </context>
  <context>
    <name>CrossDeviceMove</name>
    <message>
      <source>The move to %1 was cancelled.</source>
      <translation>Das Verschieben nach %1 wurde abgebrochen.</translation>
    </message>
    <message>
      <source>Nothing was moved to %1.</source>
      <translation>Nach %1 wurde nichts verschoben.</translation>
    </message>
    <message>
      <source>The move to %1 did not complete: these items could not be copied completely:
%2</source>
      <translation>Das Verschieben nach %1 wurde nicht abgeschlossen: Diese Elemente konnten nicht vollständig kopiert werden:
%2</translation>
    </message>
    <message>
      <source>Every original is still in place.</source>
      <translation>Alle Originale sind noch an ihrem Platz.</translation>
    </message>
    <message>
      <source>The copies made were removed again.</source>
      <translation>Die angelegten Kopien wurden wieder entfernt.</translation>
    </message>
    <message>
      <source>Move</source>
      <translation>Verschieben</translation>
    </message>
    <message>
      <source>Everything was copied to %1, but these originals could not be removed:
%2</source>
      <translation>Alles wurde nach %1 kopiert, aber diese Originale konnten nicht entfernt werden:
%2</translation>
    </message>
    <message>
      <source>Checking the copies in %1…</source>
      <translation>Die Kopien in %1 werden geprüft …</translation>
    </message>
  </context>
  <context>
    <name>FileCommand</name>
    <message>
      <source>Copy of &quot;%1&quot;</source>
      <translation>Kopieren von „%1“</translation>
    </message>
    <message>
      <source>Copy of %1 items</source>
      <translation>Kopieren von %1 Elementen</translation>
    </message>
    <message>
      <source>Move of &quot;%1&quot;</source>
      <translation>Verschieben von „%1“</translation>
    </message>
    <message>
      <source>Move of %1 items</source>
      <translation>Verschieben von %1 Elementen</translation>
    </message>
    <message>
      <source>Rename of &quot;%1&quot; to &quot;%2&quot;</source>
      <translation>Umbenennen von „%1“ in „%2“</translation>
    </message>
    <message>
      <source>Move to Trash of &quot;%1&quot;</source>
      <translation>Verschieben von „%1“ in den Papierkorb</translation>
    </message>
    <message>
      <source>Move to Trash of %1 items</source>
      <translation>Verschieben von %1 Elementen in den Papierkorb</translation>
    </message>
    <message>
      <source>%1 has changed since or is gone.</source>
      <translation>%1 wurde seitdem geändert oder ist nicht mehr da.</translation>
    </message>
    <message>
      <source>%1 is taken by another item.</source>
      <translation>%1 ist von einem anderen Element belegt.</translation>
    </message>
    <message>
      <source>it could not be moved back to another file system.</source>
      <translation>es konnte nicht auf ein anderes Dateisystem zurückverschoben werden.</translation>
    </message>
    <message>
      <source>it cannot be renamed on another file system.</source>
      <translation>es kann nicht auf einem anderen Dateisystem umbenannt werden.</translation>
    </message>
    <message>
      <source>%1: %2</source>
      <translation>%1: %2</translation>
    </message>
    <message>
      <source>Not every item could be handled:
%1</source>
      <translation>Nicht jedes Element konnte bearbeitet werden:
%1</translation>
    </message>
    <message>
      <source>Undo</source>
      <translation>Rückgängig</translation>
    </message>
    <message>
      <source>Redo</source>
      <translation>Wiederholen</translation>
    </message>
    <message>
      <source>&quot;%1&quot; cannot be undone:
%2</source>
      <translation>„%1“ kann nicht rückgängig gemacht werden:
%2</translation>
    </message>
    <message>
      <source>&quot;%1&quot; cannot be redone:
%2</source>
      <translation>„%1“ kann nicht wiederholt werden:
%2</translation>
    </message>
    <message>
      <source>New Folder &quot;%1&quot;</source>
      <translation>Neuer Ordner „%1“</translation>
    </message>
    <message>
      <source>Link to &quot;%1&quot;</source>
      <translation>Verknüpfung mit „%1“</translation>
    </message>
    <message>
      <source>Links to %1 items</source>
      <translation>Verknüpfungen mit %1 Elementen</translation>
    </message>
  </context>
  <context>
    <name>Trash</name>
    <message>
      <source>There is no folder for the Trash (%1).</source>
      <translation>Es gibt keinen Ordner für den Papierkorb (%1).</translation>
    </message>
    <message>
      <source>The file system of %1 loses the content of a directory that is renamed.</source>
      <translation>Das Dateisystem von %1 verliert den Inhalt eines Verzeichnisses, das umbenannt wird.</translation>
    </message>
    <message>
      <source>%1 exists already.</source>
      <translation>%1 gibt es schon.</translation>
    </message>
    <message>
      <source>its name is too long for the Trash</source>
      <translation>sein Name ist für den Papierkorb zu lang</translation>
    </message>
  </context>
  <context>
    <name>panes::RenameDelegate</name>
    <message>
      <source>A name cannot be empty.</source>
      <translation>Ein Name kann nicht leer sein.</translation>
    </message>
    <message>
      <source>&quot;%1&quot; is not a name a file or folder can have.</source>
      <translation>„%1“ ist kein Name, den eine Datei oder ein Ordner haben kann.</translation>
    </message>
    <message>
      <source>A name cannot contain &quot;/&quot;: renaming does not move an item into another folder.</source>
      <translation>Ein Name kann kein „/“ enthalten: Umbenennen verschiebt ein Element nicht in einen anderen Ordner.</translation>
    </message>
    <message>
      <source>A name cannot contain a zero character.</source>
      <translation>Ein Name kann kein Nullzeichen enthalten.</translation>
    </message>
    <message>
      <source>Rename</source>
      <translation>Umbenennen</translation>
    </message>
    <message>
      <source>New name</source>
      <translation>Neuer Name</translation>
    </message>
    <message>
      <source>Rename of &quot;%1&quot; to &quot;%2&quot;</source>
      <translation>Umbenennen von „%1“ in „%2“</translation>
    </message>
  </context>
  <context>
    <name>IconPane</name>
    <message>
      <source>You are not allowed to read this folder, so what it holds cannot be shown.</source>
      <translation>Sie dürfen diesen Ordner nicht lesen, daher kann sein Inhalt nicht angezeigt werden.</translation>
    </message>
    <message>
      <source>This folder cannot be read: %1</source>
      <translation>Dieser Ordner kann nicht gelesen werden: %1</translation>
    </message>
  </context>
  <context>
    <name>panes::PropertiesDialog</name>
    <message>
      <source>Link to %1</source>
      <translation>Verknüpfung auf %1</translation>
    </message>
    <message>
      <source>Folder</source>
      <translation>Ordner</translation>
    </message>
    <message>
      <source>Missing</source>
      <translation>Nicht vorhanden</translation>
    </message>
    <message>
      <source>%1 (%2 bytes)</source>
      <translation>%1 (%2 Bytes)</translation>
    </message>
    <message>
      <source>at least %1; some folders could not be read</source>
      <translation>mindestens %1; einige Ordner konnten nicht gelesen werden</translation>
    </message>
    <message>
      <source>Properties of %1</source>
      <translation>Eigenschaften von %1</translation>
    </message>
    <message>
      <source>Name:</source>
      <translation>Name:</translation>
    </message>
    <message>
      <source>Kind:</source>
      <translation>Art:</translation>
    </message>
    <message>
      <source>Properties of %1 items</source>
      <translation>Eigenschaften von %1 Elementen</translation>
    </message>
    <message>
      <source>%1 items</source>
      <translation>%1 Elemente</translation>
    </message>
    <message>
      <source>Location:</source>
      <translation>Ort:</translation>
    </message>
    <message>
      <source>Size:</source>
      <translation>Größe:</translation>
    </message>
    <message>
      <source>Measuring…</source>
      <translation>Wird gemessen …</translation>
    </message>
    <message>
      <source>Modified:</source>
      <translation>Geändert:</translation>
    </message>
  </context>
  <context>
    <name>panes::OperationQueue</name>
    <message>
      <source>Waits for the running operation: %1</source>
      <translation>Wartet auf den laufenden Vorgang: %1</translation>
    </message>
    <message>
      <source>%1 operations wait for the running one; next: %2</source>
      <translation>%1 Vorgänge warten auf den laufenden; als nächster: %2</translation>
    </message>
  </context>
  <context>
    <name>panes::FileLauncher</name>
    <message>
      <source>Open</source>
      <translation>Öffnen</translation>
    </message>
    <message>
      <source>No application opens &quot;%1&quot;.</source>
      <translation>Keine Anwendung öffnet „%1“.</translation>
    </message>
    <message>
      <source>Choose one with Open With….</source>
      <translation>Wählen Sie eine mit „Öffnen mit …“.</translation>
    </message>
    <message>
      <source>The desktop said: %1</source>
      <translation>Die Arbeitsumgebung meldete: %1</translation>
    </message>
    <message>
      <source>Open &amp;With…</source>
      <translation>Öffnen &amp;mit …</translation>
    </message>
    <message>
      <source>Open With</source>
      <translation>Öffnen mit</translation>
    </message>
    <message>
      <source>Command that opens &quot;%1&quot; (the file is added at the end):</source>
      <translation>Befehl, der „%1“ öffnet (die Datei wird am Ende angefügt):</translation>
    </message>
    <message>
      <source>&quot;%1&quot; could not be started.</source>
      <translation>„%1“ konnte nicht gestartet werden.</translation>
    </message>
  </context>
  <context>
    <name>Duplicate</name>
    <message>
      <source>%1 (copy)</source>
      <translation>%1 (Kopie)</translation>
    </message>
    <message>
      <source>%1 (copy %2)</source>
      <translation>%1 (Kopie %2)</translation>
    </message>
  </context>
  <context>
    <name>FileToolTip</name>
    <message>
      <source>Size: %1</source>
      <translation>Größe: %1</translation>
    </message>
    <message>
      <source>Folder</source>
      <translation>Ordner</translation>
    </message>
    <message>
      <source>Type: %1</source>
      <translation>Typ: %1</translation>
    </message>
    <message>
      <source>Modified: %1</source>
      <translation>Geändert: %1</translation>
    </message>
  </context>
  <context>
    <name>LinkHere</name>
    <message>
      <source>%1: %2</source>
      <translation>%1: %2</translation>
    </message>
    <message>
      <source>Link Here</source>
      <translation>Hierher verknüpfen</translation>
    </message>
    <message>
      <source>These links could not be made:
%1</source>
      <translation>Diese Verknüpfungen konnten nicht angelegt werden:
%1</translation>
    </message>
  </context>
  <context>
    <name>TransferProgress</name>
    <message>
      <source>%1 s</source>
      <translation>%1 s</translation>
    </message>
    <message>
      <source>%1 min %2 s</source>
      <translation>%1 min %2 s</translation>
    </message>
    <message>
      <source>%1 h %2 min</source>
      <translation>%1 h %2 min</translation>
    </message>
    <message>
      <source>%1 of %2</source>
      <translation>%1 von %2</translation>
    </message>
    <message>
      <source>%1, %2/s, %3 left</source>
      <translation>%1, %2/s, noch %3</translation>
    </message>
  </context>
  <context>
    <name>panes::LocationBar</name>
    <message>
      <source>Completions of the location</source>
      <translation>Vervollständigungen des Ortes</translation>
    </message>
  </context>
  <context>
    <name>panes::ProgressFocus</name>
    <message>
      <source>Progress</source>
      <translation>Fortschritt</translation>
    </message>
  </context>
  <context>
    <name>QFileSystemModel</name>
    <message>
      <source>Name</source>
      <translation>Name</translation>
    </message>
    <message>
      <source>Size</source>
      <translation>Größe</translation>
    </message>
    <message>
      <source>Type</source>
      <comment>All other platforms</comment>
      <translation>Typ</translation>
    </message>
    <message>
      <source>Date Modified</source>
      <translation>Änderungsdatum</translation>
    </message>
  </context>
</TS>
