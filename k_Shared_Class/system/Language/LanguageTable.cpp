/*
 * Translates user-visible texts by a linear search through a static table whose English column
 * doubles as the key. The constructor collects a pointer to each row; Get compares the keys in
 * table order and answers with the cell in the current column. An unknown text, an empty cell or a
 * column out of range falls back to the text passed in, so a missing translation shows as English.
 * The pointer returned is either a literal of the table or the caller's own, so the caller has
 * nothing to free.
 */
#include "k_Shared_Class/system/Language/LanguageTable.h"

#include <cwchar>

SObject<LanguageTable> global_language_table;

// English, Japanese, German, French, Italian, Korean, Russian, Swedish, Simplified Chinese.
const LanguageRow kLanguageTableRows[] = {
    {L"_English_", L"Japanese", L"German", L"French", L"Italian", L"Korean", L"Russian", L"Swedish",
     L"Simplified chinese"},
    {L"VORNA installation", L"VORNA インストール", L"VORNA-Installation", L"Installation de VORNA",
     L"Installazione di VORNA", L"", L"", L"", L""},
    {L"Back", L"戻る", L"Zurück", L"Retour", L"Indietro", L"", L"", L"", L""},
    {L"Continue", L"続行", L"Weiter", L"Continuer", L"Continua", L"", L"", L"", L""},
    {L"Exit", L"終了", L"Beenden", L"Quitter", L"Esci", L"", L"", L"", L""},
    {L"I Agree", L"同意する", L"Ich stimme zu", L"J'accepte", L"Accetto", L"", L"", L"", L""},
    {L"License error.", L"ライセンスエラー。", L"Lizenzfehler.", L"Erreur de licence.", L"Errore di licenza.", L"",
     L"", L"", L""},
    {L"Looking for installed programs ..", L"インストール済みのプログラムを検索中 ..",
     L"Suche nach installierten Programmen ..", L"Recherche des programmes installés ..",
     L"Ricerca dei programmi installati ..", L"", L"", L"", L""},
    {L"Quick install settings:", L"クイックインストールの設定:", L"Schnellinstallation:",
     L"Paramètres d'installation rapide :", L"Impostazioni di installazione rapida:", L"", L"", L"", L""},
    {L"Install into all", L"すべてにインストール", L"In alle installieren", L"Installer dans tous",
     L"Installa in tutti", L"", L"", L"", L""},
    {L"Remove from all", L"すべてから削除", L"Aus allen entfernen", L"Supprimer de tous", L"Rimuovi da tutti", L"",
     L"", L"", L""},
    {L"Install into ", L"", L"Installieren in ", L"Installer dans ", L"Installa in ", L"", L"", L"", L""},
    {L"Reinstall in ", L"", L"Neu installieren in ", L"Réinstaller dans ", L"Reinstalla in ", L"", L"", L"", L""},
    {L"Remove from ", L"", L"Entfernen aus ", L"Supprimer de ", L"Rimuovi da ", L"", L"", L"", L""},
    {L"None of supported platforms were found!", L"対応するプラットフォームが見つかりません!",
     L"Keine der unterstützten Plattformen wurde gefunden!", L"Aucune plateforme prise en charge n'a été trouvée !",
     L"Nessuna delle piattaforme supportate è stata trovata!", L"", L"", L"", L""},
    {L"Installer supports: ", L"", L"Der Installer unterstützt: ", L"Le programme d'installation prend en charge : ",
     L"Il programma di installazione supporta: ", L"", L"", L"", L""},
    {L"LightWave config files are customized or invalid and cannot be modified by installer.", L"",
     L"Die Konfigurationsdateien von LightWave sind angepasst oder ungültig und können vom Installer nicht "
     L"geändert werden.",
     L"Les fichiers de configuration de LightWave sont personnalisés ou invalides et ne peuvent pas être "
     L"modifiés par le programme d'installation.",
     L"I file di configurazione di LightWave sono personalizzati o non validi e non possono essere modificati "
     L"dal programma di installazione.",
     L"", L"", L"", L""},
    {L"Please use manual installation.", L"", L"Bitte installieren Sie von Hand.",
     L"Veuillez utiliser l'installation manuelle.", L"Utilizzare l'installazione manuale.", L"", L"", L"", L""},
    {L"Installer started LightWave modeler(s) to fix config files.", L"",
     L"Der Installer hat LightWave Modeler gestartet, um die Konfigurationsdateien zu reparieren.",
     L"Le programme d'installation a lancé LightWave Modeler pour réparer les fichiers de configuration.",
     L"Il programma di installazione ha avviato LightWave Modeler per correggere i file di configurazione.", L"",
     L"", L"", L""},
    {L"Please close all modelers and LightWave HUB and continue with installation.", L"",
     L"Bitte schließen Sie alle Modeler und den LightWave HUB und setzen Sie die Installation fort.",
     L"Veuillez fermer tous les Modeler et le HUB LightWave, puis poursuivre l'installation.",
     L"Chiudere tutti i Modeler e l'HUB di LightWave e proseguire con l'installazione.", L"", L"", L"", L""},
    {L"Installing...", L"インストール中...", L"Installation läuft...", L"Installation en cours...",
     L"Installazione in corso...", L"", L"", L"", L""},
    {L"Install complete!", L"インストールが完了しました!", L"Installation abgeschlossen!", L"Installation terminée !",
     L"Installazione completata!", L"", L"", L"", L""},
    {L"Installation failed!", L"インストールに失敗しました!", L"Installation fehlgeschlagen!",
     L"L'installation a échoué !", L"Installazione non riuscita!", L"", L"", L"", L""},
    {L"Please close all running LightWave modelers, layouts and hubs.", L"",
     L"Bitte schließen Sie alle laufenden LightWave Modeler, Layouts und Hubs.",
     L"Veuillez fermer tous les Modeler, Layout et Hub LightWave en cours d'exécution.",
     L"Chiudere tutti i Modeler, Layout e Hub di LightWave in esecuzione.", L"", L"", L"", L""},
    {L"LightWave menu branches needs to be installed manullay.", L"",
     L"Die Menüzweige von LightWave müssen von Hand installiert werden.",
     L"Les branches de menu de LightWave doivent être installées manuellement.",
     L"I rami del menu di LightWave devono essere installati manualmente.", L"", L"", L"", L""},
    {L"Watch how to install menu branches manually:", L"", L"So installieren Sie die Menüzweige von Hand:",
     L"Voici comment installer les branches de menu manuellement :",
     L"Guarda come installare manualmente i rami del menu:", L"", L"", L"", L""},
    {L"Show report", L"レポートを表示", L"Bericht anzeigen", L"Afficher le rapport", L"Mostra rapporto", L"", L"",
     L"", L""},
    {L"Hide report", L"レポートを隠す", L"Bericht ausblenden", L"Masquer le rapport", L"Nascondi rapporto", L"", L"",
     L"", L""},
};

// Counted from the initializer, so a row added above needs no second edit. A row with fewer than
// nine texts would still compile: its remaining cells become null pointers, which Get treats like
// empty ones. The first cell must be filled, because Get hands it to wcscmp unchecked.
const s32 kLanguageTableRowCount = static_cast<s32>(sizeof(kLanguageTableRows) / sizeof(kLanguageTableRows[0]));

// The rows and their count are constants set before any constructor runs, so a table built during
// static initialization already finds them complete.
LanguageTable::LanguageTable() {
  rows.ReAllocMem(kLanguageTableRowCount);
  // The header row goes in like the others, so Get with "_English_" finds it and answers with the
  // name of the current column, for example "German" in column 2.
  for (s32 i = 0; i < kLanguageTableRowCount; ++i) rows.Add(&kLanguageTableRows[i]);
  // Column 0 is the key column itself, so Get returns a text equal to the one asked for until
  // another column is set.
  column = 0;
}

// The match is exact down to blanks and punctuation: "Install into " with its trailing blank is
// found, the same words without it are not.
const wchar_t* LanguageTable::Get(const wchar_t* text) const {
  // Protects both steps below: a null text would reach wcscmp, and a column outside 0 to 8 would
  // read beyond the row. With column -1 or 9 the text comes back untranslated.
  if (!text || column < 0 || column >= kLanguageColumns) return text;
  for (s32 i = 0; i < rows.count; ++i) {
    const LanguageRow& row = *rows.data[i];
    if (std::wcscmp(row[0], text) != 0) continue;
    const wchar_t* translated = row[column];
    // The search ends at the first matching key even when its cell is empty. In column 1 "Back"
    // gives its Japanese text, while "Install into " has an empty cell there and stays English.
    // Columns 5 to 8 are filled in the header row only, so with them the other texts stay English.
    return translated && translated[0] ? translated : text;
  }
  // No key matched. The caller's own pointer goes back, so the result is valid only as long as the
  // caller's buffer.
  return text;
}
