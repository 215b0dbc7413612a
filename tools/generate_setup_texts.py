#!/usr/bin/env python3
"""Writes the setup program's string tables.

    tools/generate_setup_texts.py [output folder]

The default output folder is setup/resources/ of this tree. It writes, as XML property lists:

    <code>.strings              one per language code: English text -> translation, plus the
                                18 language codes, each mapped to that language's own name
    Localizable.strings         the status menu's title keys and "Sub Menu", in English
    <code>.lproj/Localizable.strings   the same keys in each language

TEXTS is the one source table: each English text (the key the program looks it up by) with
its translations in the order of LANGUAGES. English maps each text to itself. Re-run this
script after changing it and commit its output together with it; a test compares the two.
"""
import os
import plistlib
import sys

sys.dont_write_bytecode = True  # nothing is left in tools/
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_edition_plists as editions  # noqa: E402

LANGUAGES = editions.LANGUAGES  # "en" first
TRANSLATED = LANGUAGES[1:]      # de fr it es pl sv nl pt-PT ja zh-Hant zh-Hans ko ru ar nb tr th

# Each language's name for itself; every table holds all of them.
OWN_NAMES = {
    "en": "English", "de": "Deutsch", "fr": "Français", "it": "Italiano", "es": "Español",
    "pl": "Polski", "sv": "Svenska", "nl": "Nederlands", "pt-PT": "Português", "ja": "日本語",
    "zh-Hant": "繁體中文", "zh-Hans": "简体中文", "ko": "한국어", "ru": "Русский", "ar": "العربية",
    "nb": "Norsk bokmål", "tr": "Türkçe", "th": "ไทย",
}

TOUCH_TARGETS = [
    "Bitte berühren Sie die Zielmarken auf dem Bildschirm mit dem Kalibrierstift.",
    "Touchez les repères affichés à l’écran avec le stylet de calibrage.",
    "Toccare i segni di riferimento sullo schermo con la penna di calibrazione.",
    "Toque las marcas de referencia de la pantalla con el lápiz de calibración.",
    "Dotknij znaczników na ekranie piórem kalibracyjnym.",
    "Peka på målmarkeringarna på skärmen med kalibreringspennan.",
    "Raak de doelmarkeringen op het scherm aan met de kalibratiepen.",
    "Toque nas marcas de referência no ecrã com a caneta de calibração.",
    "キャリブレーションペンで画面上のターゲットマークに触れてください。",
    "請使用校正筆觸碰螢幕上的目標標記。",
    "请使用校准笔触碰屏幕上的目标标记。",
    "보정용 펜으로 화면의 목표 표시를 터치하십시오.",
    "Коснитесь меток на экране калибровочным пером.",
    "يرجى استخدام قلم المعايرة للمس العلامات المستهدفة على الشاشة.",
    "Berør målmerkene på skjermen med kalibreringspennen.",
    "Lütfen ekrandaki hedef işaretlerine kalibrasyon kalemiyle dokunun.",
    "โปรดใช้ปากกาสำหรับปรับเทียบแตะเครื่องหมายเป้าหมายบนหน้าจอ",
]
TOUCH_TARGETS_WAIT = [
    " (Zum Beenden der Kalibrierung „ESC“ drücken.) Warten Sie nach dem 4. Kalibrierpunkt 2 Sekunden, "
    "bis die Daten gespeichert sind.",
    " (Pour quitter le calibrage, appuyez sur « ESC ».) Après le 4e point, attendez 2 secondes que les "
    "données soient enregistrées.",
    " (Per uscire dalla calibrazione premere “ESC”.) Dopo il 4° punto attendere 2 secondi che i dati "
    "vengano salvati.",
    " (Para salir de la calibración, pulse «ESC».) Tras el 4.º punto, espere 2 segundos a que se guarden "
    "los datos.",
    " (Aby przerwać kalibrację, naciśnij „ESC”.) Po 4. punkcie odczekaj 2 sekundy na zapisanie danych.",
    " (Tryck på ”ESC” för att avsluta kalibreringen.) Vänta 2 sekunder efter den 4:e punkten tills data "
    "har sparats.",
    " (Druk op „ESC” om de kalibratie te verlaten.) Wacht na het 4e punt 2 seconden tot de gegevens zijn "
    "opgeslagen.",
    " (Para sair da calibração, prima «ESC».) Após o 4.º ponto, aguarde 2 segundos até os dados serem "
    "guardados.",
    "（キャリブレーションを終了するには「ESC」を押してください。）4点目の後、データが保存されるまで2秒お待ちください。",
    "（按「ESC」可結束校正。）完成第 4 點後，請等待 2 秒直到資料儲存完畢。",
    "（按“ESC”可退出校准。）完成第 4 点后，请等待 2 秒直到数据保存完毕。",
    " (보정을 끝내려면 “ESC”를 누르십시오.) 4번째 점 이후 데이터가 저장될 때까지 2초간 기다리십시오.",
    " (Чтобы выйти из калибровки, нажмите «ESC».) После 4-й точки подождите 2 секунды, пока данные "
    "сохранятся.",
    " (للخروج من المعايرة اضغط \"ESC\".) بعد النقطة الرابعة انتظر ثانيتين حتى يتم حفظ البيانات.",
    " (Trykk «ESC» for å avslutte kalibreringen.) Vent 2 sekunder etter det 4. punktet til dataene er "
    "lagret.",
    " (Kalibrasyondan çıkmak için “ESC” tuşuna basın.) 4. noktadan sonra veriler kaydedilene kadar 2 "
    "saniye bekleyin.",
    " (กด “ESC” เพื่อออกจากการปรับเทียบ) หลังจุดที่ 4 โปรดรอ 2 วินาทีจนกว่าข้อมูลจะถูกบันทึก",
]

# English text, then its translations in the order of TRANSLATED.
TEXTS = [
    # ---- The status menu and the settings panel
    ("Setting", ["Einstellungen", "Réglages", "Impostazioni", "Configuración", "Ustawienia", "Inställningar",
                 "Instellingen", "Definições", "設定", "設定", "设置", "설정", "Настройки", "الإعدادات",
                 "Innstillinger", "Ayarlar", "การตั้งค่า"]),
    ("Calibration", ["Kalibrierung", "Calibrage", "Calibrazione", "Calibración", "Kalibracja", "Kalibrering",
                     "Kalibratie", "Calibração", "キャリブレーション", "校正", "校准", "보정", "Калибровка",
                     "المعايرة", "Kalibrering", "Kalibrasyon", "การปรับเทียบ"]),
    ("Touch Sensitivity", ["Empfindlichkeit", "Sensibilité tactile", "Sensibilità al tocco",
                           "Sensibilidad táctil", "Czułość dotyku", "Pekkänslighet", "Aanraakgevoeligheid",
                           "Sensibilidade tátil", "タッチ感度", "觸控靈敏度", "触控灵敏度", "터치 감도",
                           "Чувствительность", "حساسية اللمس", "Berøringsfølsomhet",
                           "Dokunma hassasiyeti", "ความไวสัมผัส"]),
    ("Extended display", ["Erweiterter Bildschirm", "Écran étendu", "Schermo esteso", "Pantalla extendida",
                          "Ekran rozszerzony", "Utökad skärm", "Uitgebreid beeldscherm", "Ecrã expandido",
                          "拡張ディスプレイ", "延伸顯示器", "扩展显示器", "확장 디스플레이", "Расширенный экран",
                          "الشاشة الممتدة", "Utvidet skjerm", "Genişletilmiş ekran", "จอแสดงผลเสริม"]),
    ("Built-in display", ["Integrierter Bildschirm", "Écran intégré", "Schermo integrato", "Pantalla integrada",
                          "Ekran wbudowany", "Inbyggd skärm", "Ingebouwd beeldscherm", "Ecrã integrado",
                          "内蔵ディスプレイ", "內建顯示器", "内建显示器", "내장 디스플레이", "Встроенный экран",
                          "الشاشة المدمجة", "Innebygd skjerm", "Dahili ekran", "จอแสดงผลในตัว"]),
    ("Language Setting", ["Sprache", "Langue", "Lingua", "Idioma", "Język", "Språk", "Taal", "Idioma", "言語設定",
                          "語言設定", "语言设置", "언어 설정", "Язык", "إعداد اللغة", "Språk", "Dil ayarı",
                          "การตั้งค่าภาษา"]),
    ("About", ["Über", "À propos", "Informazioni", "Acerca de", "O programie", "Om", "Over", "Acerca de", "情報",
               "關於", "关于", "정보", "О программе", "حول", "Om", "Hakkında", "เกี่ยวกับ"]),
    ("Exit", ["Beenden", "Quitter", "Esci", "Salir", "Zakończ", "Avsluta", "Afsluiten", "Sair", "終了", "結束",
              "退出", "종료", "Выход", "خروج", "Avslutt", "Çıkış", "ออก"]),
    ("Operation Mode", ["Betriebsart", "Mode d’utilisation", "Modalità operativa", "Modo de operación",
                        "Tryb pracy", "Driftläge", "Bedrijfsmodus", "Modo de funcionamento", "動作モード",
                        "操作模式", "操作模式", "작동 모드", "Режим работы", "وضع التشغيل", "Driftsmodus",
                        "Çalışma modu", "โหมดการทำงาน"]),
    ("Auto", ["Automatisch", "Automatique", "Automatico", "Automático", "Automatycznie", "Automatisk",
              "Automatisch", "Automático", "自動", "自動", "自动", "자동", "Авто", "تلقائي", "Automatisk",
              "Otomatik", "อัตโนมัติ"]),
    ("Manual", ["Manuell", "Manuel", "Manuale", "Manual", "Ręcznie", "Manuell", "Handmatig", "Manual", "手動",
                "手動", "手动", "수동", "Вручную", "يدوي", "Manuell", "Manuel", "ด้วยตนเอง"]),
    ("Pen Mode", ["Stiftmodus", "Mode stylet", "Modalità penna", "Modo lápiz", "Tryb pióra", "Pennläge",
                  "Penmodus", "Modo caneta", "ペンモード", "筆模式", "笔模式", "펜 모드", "Режим пера",
                  "وضع القلم", "Pennmodus", "Kalem modu", "โหมดปากกา"]),
    ("Touch Mode", ["Touch-Modus", "Mode tactile", "Modalità tocco", "Modo táctil", "Tryb dotykowy", "Pekläge",
                    "Aanraakmodus", "Modo tátil", "タッチモード", "觸控模式", "触控模式", "터치 모드",
                    "Сенсорный режим", "وضع اللمس", "Berøringsmodus", "Dokunma modu", "โหมดสัมผัส"]),
    ("Touch Area Setting", ["Berührungsbereich", "Zone tactile",
                            "Area di tocco", "Ajuste del área táctil", "Obszar dotyku",
                            "Inställning av pekyta", "Aanraakgebied instellen", "Definição da área tátil",
                            "タッチエリア設定", "觸控區域設定", "触控区域设置", "터치 영역 설정",
                            "Сенсорная область", "إعداد منطقة اللمس",
                            "Berøringsområde", "Dokunma alanı ayarı", "การตั้งค่าพื้นที่สัมผัส"]),
    ("Start", ["Start", "Démarrer", "Avvia", "Iniciar", "Start", "Starta", "Starten", "Iniciar", "開始", "開始",
               "开始", "시작", "Пуск", "بدء", "Start", "Başlat", "เริ่ม"]),
    ("Environment Check", ["Umgebungsprüfung", "Test de l’environnement", "Controllo ambiente",
                           "Comprobación del entorno", "Sprawdzenie otoczenia", "Miljökontroll",
                           "Omgevingscontrole", "Verificação do ambiente", "環境チェック", "環境檢查", "环境检查",
                           "환경 점검", "Проверка среды", "فحص البيئة", "Miljøkontroll", "Ortam denetimi",
                           "การตรวจสอบสภาพแวดล้อม"]),
    ("Trouble-shooting Viewer", ["Fehlerdiagnose-Ansicht", "Aide au dépannage",
                                 "Visualizzatore diagnostica", "Visor de diagnóstico",
                                 "Podgląd diagnostyczny", "Felsökningsvy", "Probleemoplossing",
                                 "Vista de diagnóstico", "トラブルシューティング",
                                 "疑難排解檢視器", "故障排除查看器", "문제 해결 뷰어", "Средство диагностики",
                                 "عارض استكشاف الأخطاء", "Feilsøkingsvisning", "Sorun giderme",
                                 "ตัวแสดงการแก้ไขปัญหา"]),
    # ---- The message popup
    ("OK", ["OK", "OK", "OK", "Aceptar", "OK", "OK", "OK", "OK", "OK", "確定", "确定", "확인", "ОК", "موافق", "OK",
            "Tamam", "ตกลง"]),
    ("Cancel", ["Abbrechen", "Annuler", "Annulla", "Cancelar", "Anuluj", "Avbryt", "Annuleren", "Cancelar",
                "キャンセル", "取消", "取消", "취소", "Отмена", "إلغاء", "Avbryt", "İptal", "ยกเลิก"]),
    ("The resolution has been changed. Please correct again.", [
        "Die Auflösung wurde geändert. Bitte erneut kalibrieren.",
        "La résolution a été modifiée. Veuillez recommencer le calibrage.",
        "La risoluzione è stata modificata. Ripetere la calibrazione.",
        "La resolución ha cambiado. Vuelva a calibrar.",
        "Rozdzielczość została zmieniona. Wykonaj kalibrację ponownie.",
        "Upplösningen har ändrats. Kalibrera igen.",
        "De resolutie is gewijzigd. Kalibreer opnieuw.",
        "A resolução foi alterada. Volte a calibrar.",
        "解像度が変更されました。もう一度キャリブレーションしてください。",
        "解析度已變更。請重新校正。",
        "分辨率已更改。请重新校准。",
        "해상도가 변경되었습니다. 다시 보정하십시오.",
        "Разрешение изменено. Выполните калибровку снова.",
        "تم تغيير الدقة. يرجى إعادة المعايرة.",
        "Oppløsningen er endret. Kalibrer på nytt.",
        "Çözünürlük değiştirildi. Lütfen yeniden kalibre edin.",
        "ความละเอียดถูกเปลี่ยนแล้ว โปรดปรับเทียบอีกครั้ง"]),
    ("Reduce ambient light.", [
        "Umgebungslicht verringern.", "Réduisez la lumière ambiante.", "Ridurre la luce ambientale.",
        "Reduzca la luz ambiental.", "Ogranicz światło otoczenia.", "Minska omgivningsljuset.",
        "Verminder het omgevingslicht.", "Reduza a luz ambiente.", "周囲の光を減らしてください。",
        "請降低環境光線。", "请降低环境光线。", "주변 조명을 줄이십시오.", "Уменьшите внешнее освещение.",
        "قلل الإضاءة المحيطة.", "Reduser omgivelseslyset.", "Ortam ışığını azaltın.", "ลดแสงโดยรอบ"]),
    ("Do not obstruct or shake lens during Touch Area Setting.", [
        "Das Objektiv während der Einstellung des Berührungsbereichs nicht verdecken oder bewegen.",
        "Ne masquez pas et ne bougez pas l’objectif pendant le réglage de la zone tactile.",
        "Non coprire né scuotere l’obiettivo durante l’impostazione dell’area di tocco.",
        "No obstruya ni mueva la lente durante el ajuste del área táctil.",
        "Nie zasłaniaj ani nie poruszaj obiektywu podczas ustawiania obszaru dotyku.",
        "Täck inte över eller skaka objektivet medan pekytan ställs in.",
        "Bedek of beweeg de lens niet tijdens het instellen van het aanraakgebied.",
        "Não tape nem abane a lente durante a definição da área tátil.",
        "タッチエリア設定中はレンズをふさいだり揺らしたりしないでください。",
        "設定觸控區域時，請勿遮擋或晃動鏡頭。",
        "设置触控区域时，请勿遮挡或晃动镜头。",
        "터치 영역 설정 중에는 렌즈를 가리거나 흔들지 마십시오.",
        "Не закрывайте и не сдвигайте объектив во время настройки сенсорной области.",
        "لا تحجب العدسة أو تهزها أثناء إعداد منطقة اللمس.",
        "Ikke dekk til eller rist objektivet under innstilling av berøringsområdet.",
        "Dokunma alanı ayarı sırasında lensi kapatmayın veya sarsmayın.",
        "อย่าบังหรือเขย่าเลนส์ระหว่างการตั้งค่าพื้นที่สัมผัส"]),
    ("Do not obstruct or shake lens during calibration.", [
        "Das Objektiv während der Kalibrierung nicht verdecken oder bewegen.",
        "Ne masquez pas et ne bougez pas l’objectif pendant le calibrage.",
        "Non coprire né scuotere l’obiettivo durante la calibrazione.",
        "No obstruya ni mueva la lente durante la calibración.",
        "Nie zasłaniaj ani nie poruszaj obiektywu podczas kalibracji.",
        "Täck inte över eller skaka objektivet under kalibreringen.",
        "Bedek of beweeg de lens niet tijdens de kalibratie.",
        "Não tape nem abane a lente durante a calibração.",
        "キャリブレーション中はレンズをふさいだり揺らしたりしないでください。",
        "校正時，請勿遮擋或晃動鏡頭。",
        "校准时，请勿遮挡或晃动镜头。",
        "보정 중에는 렌즈를 가리거나 흔들지 마십시오.",
        "Не закрывайте и не сдвигайте объектив во время калибровки.",
        "لا تحجب العدسة أو تهزها أثناء المعايرة.",
        "Ikke dekk til eller rist objektivet under kalibreringen.",
        "Kalibrasyon sırasında lensi kapatmayın veya sarsmayın.",
        "อย่าบังหรือเขย่าเลนส์ระหว่างการปรับเทียบ"]),
    ("Automatic correction failed. Please correct manually", [
        "Die automatische Kalibrierung ist fehlgeschlagen. Bitte manuell kalibrieren.",
        "Le calibrage automatique a échoué. Veuillez calibrer manuellement.",
        "La calibrazione automatica non è riuscita. Calibrare manualmente.",
        "La calibración automática ha fallado. Calibre manualmente.",
        "Automatyczna kalibracja nie powiodła się. Wykonaj kalibrację ręcznie.",
        "Den automatiska kalibreringen misslyckades. Kalibrera manuellt.",
        "De automatische kalibratie is mislukt. Kalibreer handmatig.",
        "A calibração automática falhou. Calibre manualmente.",
        "自動キャリブレーションに失敗しました。手動でキャリブレーションしてください。",
        "自動校正失敗。請手動校正。",
        "自动校准失败。请手动校准。",
        "자동 보정에 실패했습니다. 수동으로 보정하십시오.",
        "Автоматическая калибровка не удалась. Выполните калибровку вручную.",
        "فشلت المعايرة التلقائية. يرجى المعايرة يدويًا.",
        "Den automatiske kalibreringen mislyktes. Kalibrer manuelt.",
        "Otomatik kalibrasyon başarısız oldu. Lütfen elle kalibre edin.",
        "การปรับเทียบอัตโนมัติล้มเหลว โปรดปรับเทียบด้วยตนเอง"]),
    ("Installation mode is on, this is for installer use only.", [
        "Der Installationsmodus ist aktiv; er ist nur für Installateure bestimmt.",
        "Le mode installation est activé ; il est réservé aux installateurs.",
        "La modalità di installazione è attiva ed è riservata agli installatori.",
        "El modo de instalación está activado; es solo para instaladores.",
        "Tryb instalacji jest włączony; jest przeznaczony wyłącznie dla instalatorów.",
        "Installationsläget är på; det är endast avsett för installatörer.",
        "De installatiemodus staat aan; deze is alleen bedoeld voor installateurs.",
        "O modo de instalação está ativo; destina-se apenas a instaladores.",
        "インストールモードがオンです。設置担当者専用です。",
        "安裝模式已開啟，僅供安裝人員使用。",
        "安装模式已开启，仅供安装人员使用。",
        "설치 모드가 켜져 있습니다. 설치 기사 전용입니다.",
        "Включён режим установки; он предназначен только для установщиков.",
        "وضع التثبيت مُفعّل، وهو مخصص للمثبّتين فقط.",
        "Installasjonsmodus er på; den er kun beregnet på installatører.",
        "Kurulum modu açık; yalnızca kurulum personeli içindir.",
        "โหมดติดตั้งเปิดอยู่ สำหรับผู้ติดตั้งเท่านั้น"]),
    ("Auto Touch Area Setting failed .Please reduce ambient light and re-run the Auto Touch Area Setting.", [
        "Die automatische Einstellung des Berührungsbereichs ist fehlgeschlagen. Bitte das Umgebungslicht "
        "verringern und die automatische Einstellung erneut ausführen.",
        "Le réglage automatique de la zone tactile a échoué. Réduisez la lumière ambiante et relancez le "
        "réglage automatique.",
        "L’impostazione automatica dell’area di tocco non è riuscita. Ridurre la luce ambientale e ripetere "
        "l’impostazione automatica.",
        "El ajuste automático del área táctil ha fallado. Reduzca la luz ambiental y vuelva a ejecutar el "
        "ajuste automático.",
        "Automatyczne ustawienie obszaru dotyku nie powiodło się. Ogranicz światło otoczenia i uruchom je "
        "ponownie.",
        "Den automatiska inställningen av pekytan misslyckades. Minska omgivningsljuset och kör den "
        "automatiska inställningen igen.",
        "Het automatisch instellen van het aanraakgebied is mislukt. Verminder het omgevingslicht en voer het "
        "automatisch instellen opnieuw uit.",
        "A definição automática da área tátil falhou. Reduza a luz ambiente e volte a executar a definição "
        "automática.",
        "自動タッチエリア設定に失敗しました。周囲の光を減らして、自動タッチエリア設定をやり直してください。",
        "自動觸控區域設定失敗。請降低環境光線後重新執行自動觸控區域設定。",
        "自动触控区域设置失败。请降低环境光线后重新执行自动触控区域设置。",
        "자동 터치 영역 설정에 실패했습니다. 주변 조명을 줄이고 자동 터치 영역 설정을 다시 실행하십시오.",
        "Автоматическая настройка сенсорной области не удалась. Уменьшите внешнее освещение и повторите "
        "автоматическую настройку.",
        "فشل الإعداد التلقائي لمنطقة اللمس. يرجى تقليل الإضاءة المحيطة وإعادة تشغيل الإعداد التلقائي لمنطقة اللمس.",
        "Automatisk innstilling av berøringsområdet mislyktes. Reduser omgivelseslyset og kjør den automatiske "
        "innstillingen på nytt.",
        "Otomatik dokunma alanı ayarı başarısız oldu. Lütfen ortam ışığını azaltıp otomatik dokunma alanı "
        "ayarını yeniden çalıştırın.",
        "การตั้งค่าพื้นที่สัมผัสอัตโนมัติล้มเหลว โปรดลดแสงโดยรอบแล้วเรียกใช้การตั้งค่าพื้นที่สัมผัสอัตโนมัติอีกครั้ง"]),
    ("Process is completed.", [
        "Der Vorgang ist abgeschlossen.", "Opération terminée.", "Operazione completata.",
        "El proceso ha finalizado.", "Proces został zakończony.", "Processen är klar.", "Het proces is voltooid.",
        "O processo está concluído.", "処理が完了しました。", "處理完成。", "处理完成。", "처리가 완료되었습니다.",
        "Процесс завершён.", "اكتملت العملية.", "Prosessen er fullført.", "İşlem tamamlandı.",
        "กระบวนการเสร็จสมบูรณ์"]),
    ("Please use the dummy pen to touch the target marks on the screen.", TOUCH_TARGETS),
    ("Please use the dummy pen to touch the target marks on the screen.(To exit calibration, please press "
     "“ESC”) After the 4th point of calibration is finished, please wait for 2 secs until data is saved.",
     [a + b for a, b in zip(TOUCH_TARGETS, TOUCH_TARGETS_WAIT)]),
    ("Ambient light detection fail.", [
        "Die Erkennung des Umgebungslichts ist fehlgeschlagen.", "La détection de la lumière ambiante a échoué.",
        "Rilevamento della luce ambientale non riuscito.", "Error en la detección de la luz ambiental.",
        "Wykrywanie światła otoczenia nie powiodło się.", "Identifieringen av omgivningsljuset misslyckades.",
        "Detectie van het omgevingslicht is mislukt.", "A deteção da luz ambiente falhou.",
        "周囲光の検出に失敗しました。", "環境光線偵測失敗。", "环境光线检测失败。", "주변광 감지에 실패했습니다.",
        "Не удалось определить внешнее освещение.", "فشل اكتشاف الإضاءة المحيطة.",
        "Registreringen av omgivelseslyset mislyktes.", "Ortam ışığı algılanamadı.",
        "การตรวจจับแสงโดยรอบล้มเหลว"]),
    ("The display mode has been changed. Please correct again.", [
        "Der Anzeigemodus wurde geändert. Bitte erneut kalibrieren.",
        "Le mode d’affichage a été modifié. Veuillez recommencer le calibrage.",
        "La modalità di visualizzazione è stata modificata. Ripetere la calibrazione.",
        "El modo de pantalla ha cambiado. Vuelva a calibrar.",
        "Tryb wyświetlania został zmieniony. Wykonaj kalibrację ponownie.",
        "Visningsläget har ändrats. Kalibrera igen.",
        "De weergavemodus is gewijzigd. Kalibreer opnieuw.",
        "O modo de visualização foi alterado. Volte a calibrar.",
        "表示モードが変更されました。もう一度キャリブレーションしてください。",
        "顯示模式已變更。請重新校正。",
        "显示模式已更改。请重新校准。",
        "디스플레이 모드가 변경되었습니다. 다시 보정하십시오.",
        "Режим отображения изменён. Выполните калибровку снова.",
        "تم تغيير وضع العرض. يرجى إعادة المعايرة.",
        "Visningsmodusen er endret. Kalibrer på nytt.",
        "Ekran modu değiştirildi. Lütfen yeniden kalibre edin.",
        "โหมดการแสดงผลถูกเปลี่ยนแล้ว โปรดปรับเทียบอีกครั้ง"]),
    ("Processing…", ["Wird verarbeitet…", "Traitement en cours…", "Elaborazione in corso…", "Procesando…",
                     "Przetwarzanie…", "Bearbetar…", "Bezig met verwerken…", "A processar…", "処理中…",
                     "處理中…", "处理中…", "처리 중…", "Обработка…", "جارٍ المعالجة…", "Behandler…",
                     "İşleniyor…", "กำลังประมวลผล…"]),
    # ---- Messages of writes the device did not take
    ("Gain table not uploaded: its table file is missing, unreadable or empty. The device keeps its table.", [
        "Verstärkungstabelle nicht übertragen: Die Tabellendatei fehlt, ist unlesbar oder leer. Das Gerät behält "
        "seine Tabelle.",
        "Table de gain non transférée : son fichier est absent, illisible ou vide. L’appareil conserve sa table.",
        "Tabella di guadagno non caricata: il file della tabella manca, è illeggibile o vuoto. Il dispositivo "
        "mantiene la sua tabella.",
        "Tabla de ganancia no cargada: su archivo falta, no se puede leer o está vacío. El dispositivo conserva "
        "su tabla.",
        "Tabela wzmocnienia nie została przesłana: brak pliku tabeli, jest nieczytelny lub pusty. Urządzenie "
        "zachowuje swoją tabelę.",
        "Förstärkningstabellen har inte överförts: tabellfilen saknas, är oläslig eller tom. Enheten behåller sin "
        "tabell.",
        "Versterkingstabel niet geüpload: het tabelbestand ontbreekt, is onleesbaar of leeg. Het apparaat houdt "
        "zijn tabel.",
        "Tabela de ganho não carregada: o ficheiro da tabela falta, está ilegível ou vazio. O dispositivo mantém a "
        "sua tabela.",
        "ゲインテーブルは転送されませんでした。テーブルファイルがないか、読み取れないか、空です。デバイスは現在のテーブルを保持します。",
        "增益表未上傳：表格檔案遺失、無法讀取或為空。裝置保留其原有的表格。",
        "增益表未上传：表格文件丢失、无法读取或为空。设备保留其原有的表格。",
        "게인 테이블이 전송되지 않았습니다. 테이블 파일이 없거나 읽을 수 없거나 비어 있습니다. 장치는 기존 테이블을 유지합니다.",
        "Таблица усиления не загружена: файл таблицы отсутствует, не читается или пуст. Устройство сохраняет свою "
        "таблицу.",
        "لم يتم تحميل جدول الكسب: ملف الجدول مفقود أو غير قابل للقراءة أو فارغ. يحتفظ الجهاز بجدوله.",
        "Forsterkningstabellen ble ikke overført: tabellfilen mangler, kan ikke leses eller er tom. Enheten "
        "beholder tabellen sin.",
        "Kazanç tablosu yüklenmedi: tablo dosyası eksik, okunamıyor veya boş. Cihaz kendi tablosunu korur.",
        "ไม่ได้อัปโหลดตารางเกน: ไฟล์ตารางหายไป อ่านไม่ได้ หรือว่างเปล่า อุปกรณ์ยังคงใช้ตารางเดิม"]),
    ("Not written: the device did not answer while it was written to. It keeps its last settings; please try "
     "again.", [
        "Nicht geschrieben: Das Gerät hat beim Schreiben nicht geantwortet. Es behält seine letzten Einstellungen; "
        "bitte erneut versuchen.",
        "Non écrit : l’appareil n’a pas répondu pendant l’écriture. Il conserve ses derniers réglages ; veuillez "
        "réessayer.",
        "Non scritto: il dispositivo non ha risposto durante la scrittura. Mantiene le ultime impostazioni; "
        "riprovare.",
        "No escrito: el dispositivo no respondió durante la escritura. Conserva sus últimos ajustes; inténtelo de "
        "nuevo.",
        "Nie zapisano: urządzenie nie odpowiadało podczas zapisu. Zachowuje ostatnie ustawienia; spróbuj ponownie.",
        "Inte skrivet: enheten svarade inte under skrivningen. Den behåller sina senaste inställningar; försök igen.",
        "Niet geschreven: het apparaat antwoordde niet tijdens het schrijven. Het houdt zijn laatste instellingen; "
        "probeer het opnieuw.",
        "Não escrito: o dispositivo não respondeu durante a escrita. Mantém as últimas definições; tente novamente.",
        "書き込まれませんでした。書き込み中にデバイスが応答しませんでした。デバイスは前回の設定を保持します。もう一度お試しください。",
        "未寫入：寫入期間裝置沒有回應。裝置保留上次的設定；請再試一次。",
        "未写入：写入期间设备没有响应。设备保留上次的设置；请重试。",
        "기록되지 않음: 기록하는 동안 장치가 응답하지 않았습니다. 장치는 마지막 설정을 유지합니다. 다시 시도하십시오.",
        "Не записано: устройство не отвечало во время записи. Оно сохраняет последние настройки; повторите попытку.",
        "لم تتم الكتابة: لم يستجب الجهاز أثناء الكتابة إليه. يحتفظ بآخر إعداداته؛ يرجى المحاولة مرة أخرى.",
        "Ikke skrevet: enheten svarte ikke under skrivingen. Den beholder de siste innstillingene; prøv igjen.",
        "Yazılmadı: yazma sırasında cihaz yanıt vermedi. Son ayarlarını korur; lütfen yeniden deneyin.",
        "ไม่ได้เขียน: อุปกรณ์ไม่ตอบสนองระหว่างการเขียน อุปกรณ์ยังคงใช้การตั้งค่าล่าสุด โปรดลองอีกครั้ง"]),
    # ---- The manual calibration on the models whose calibration takes the whole camera picture
    ("On this model a calibration resets the touch area: set the touch area again afterwards.", [
        "Bei diesem Modell setzt eine Kalibrierung den Berührungsbereich zurück: Stellen Sie ihn danach erneut ein.",
        "Sur ce modèle, un calibrage réinitialise la zone tactile : réglez-la de nouveau ensuite.",
        "Su questo modello la calibrazione reimposta l’area di tocco: impostarla di nuovo in seguito.",
        "En este modelo, una calibración restablece el área táctil: vuelva a ajustarla después.",
        "W tym modelu kalibracja resetuje obszar dotyku: ustaw go potem ponownie.",
        "På den här modellen återställer en kalibrering beröringsområdet: ställ in det igen efteråt.",
        "Bij dit model zet een kalibratie het aanraakgebied terug: stel het daarna opnieuw in.",
        "Neste modelo, uma calibração repõe a área de toque: volte a defini-la depois.",
        "このモデルではキャリブレーションによりタッチエリアがリセットされます。後でタッチエリアを設定し直してください。",
        "此機型的校正會重設觸控區域：之後請重新設定觸控區域。",
        "此机型的校准会重置触控区域：之后请重新设置触控区域。",
        "이 모델에서는 보정하면 터치 영역이 초기화됩니다. 보정 후 터치 영역을 다시 설정하십시오.",
        "На этой модели калибровка сбрасывает область касания: затем настройте её снова.",
        "في هذا الطراز تعيد المعايرة ضبط منطقة اللمس: اضبط منطقة اللمس مرة أخرى بعد ذلك.",
        "På denne modellen tilbakestiller en kalibrering berøringsområdet: still det inn på nytt etterpå.",
        "Bu modelde kalibrasyon dokunma alanını sıfırlar: ardından dokunma alanını yeniden ayarlayın.",
        "ในรุ่นนี้ การปรับเทียบจะรีเซ็ตพื้นที่สัมผัส โปรดตั้งค่าพื้นที่สัมผัสอีกครั้งหลังจากนั้น"]),
    # ---- The touch-area window
    ("Mounting", ["Montage", "Montage", "Montaggio", "Montaje", "Montaż", "Montering", "Montage", "Montagem",
                  "取り付け", "安裝方式", "安装方式", "설치 방식", "Монтаж", "التركيب", "Montering", "Montaj",
                  "การติดตั้ง"]),
    ("Ambient light mode", ["Umgebungslichtmodus", "Mode lumière ambiante", "Modalità luce ambientale",
                            "Modo de luz ambiental", "Tryb światła otoczenia", "Omgivningsljusläge",
                            "Omgevingslichtmodus", "Modo de luz ambiente", "環境光モード", "環境光線模式",
                            "环境光线模式", "주변광 모드", "Режим внешнего освещения", "وضع الإضاءة المحيطة",
                            "Omgivelseslysmodus", "Ortam ışığı modu", "โหมดแสงโดยรอบ"]),
    ("Please refer to “Laser Curtain Adjustment” to check if the laser curtain is parallel to the projected "
     "surface.", [
        "Prüfen Sie anhand von „Einstellung des Laservorhangs“, ob der Laservorhang parallel zur "
        "Projektionsfläche verläuft.",
        "Consultez « Réglage du rideau laser » pour vérifier que le rideau laser est parallèle à la surface de "
        "projection.",
        "Consultare “Regolazione della barriera laser” per verificare che la barriera laser sia parallela alla "
        "superficie di proiezione.",
        "Consulte «Ajuste de la cortina láser» para comprobar que la cortina láser es paralela a la superficie "
        "de proyección.",
        "Sprawdź w sekcji „Regulacja kurtyny laserowej”, czy kurtyna laserowa jest równoległa do powierzchni "
        "projekcji.",
        "Se ”Justering av laserridån” för att kontrollera att laserridån är parallell med projektionsytan.",
        "Raadpleeg „Afstelling van het lasergordijn” om te controleren of het lasergordijn evenwijdig aan het "
        "projectievlak loopt.",
        "Consulte «Ajuste da cortina laser» para verificar se a cortina laser está paralela à superfície de "
        "projeção.",
        "「レーザーカーテンの調整」を参照して、レーザーカーテンが投影面と平行になっているか確認してください。",
        "請參閱「雷射光幕調整」，確認雷射光幕是否與投影面平行。",
        "请参阅“激光光幕调整”，确认激光光幕是否与投影面平行。",
        "“레이저 커튼 조정”을 참조하여 레이저 커튼이 투사면과 평행한지 확인하십시오.",
        "См. раздел «Регулировка лазерной завесы», чтобы проверить, параллельна ли лазерная завеса "
        "поверхности проекции.",
        "يرجى الرجوع إلى \"ضبط الستارة الليزرية\" للتحقق من أن الستارة الليزرية موازية لسطح العرض.",
        "Se «Justering av lasergardinen» for å kontrollere at lasergardinen er parallell med projeksjonsflaten.",
        "Lazer perdesinin projeksiyon yüzeyine paralel olup olmadığını denetlemek için “Lazer Perdesi Ayarı” "
        "bölümüne bakın.",
        "โปรดดู “การปรับม่านเลเซอร์” เพื่อตรวจสอบว่าม่านเลเซอร์ขนานกับพื้นผิวที่ฉายภาพหรือไม่"]),
    # ---- The About window
    ("Version", ["Version", "Version", "Versione", "Versión", "Wersja", "Version", "Versie", "Versão", "バージョン",
                 "版本", "版本", "버전", "Версия", "الإصدار", "Versjon", "Sürüm", "เวอร์ชัน"]),
    ("Firmware", ["Firmware", "Micrologiciel", "Firmware", "Firmware", "Oprogramowanie układowe", "Firmware",
                  "Firmware", "Firmware", "ファームウェア", "韌體", "固件", "펌웨어", "Прошивка", "البرنامج الثابت",
                  "Fastvare", "Ürün yazılımı", "เฟิร์มแวร์"]),
    # ---- The settings panel's tool tips, also entries of the status menu
    ("Restore Defaults", ["Standardwerte wiederherstellen", "Rétablir les valeurs par défaut",
                          "Ripristina impostazioni predefinite", "Restablecer valores predeterminados",
                          "Przywróć ustawienia domyślne", "Återställ standardvärden", "Standaardwaarden herstellen",
                          "Repor predefinições", "既定値に戻す", "還原預設值", "恢复默认设置", "기본값 복원",
                          "Восстановить значения по умолчанию", "استعادة الإعدادات الافتراضية",
                          "Gjenopprett standardverdier", "Varsayılanları geri yükle", "คืนค่าเริ่มต้น"]),
    ("Camera-assisted calibration", ["Kameragestützte Kalibrierung", "Calibrage assisté par caméra",
                                     "Calibrazione assistita dalla fotocamera", "Calibración asistida por cámara",
                                     "Kalibracja wspomagana kamerą", "Kameraassisterad kalibrering",
                                     "Kalibratie met camerahulp", "Calibração assistida por câmara",
                                     "カメラ支援キャリブレーション", "相機輔助校正", "相机辅助校准", "카메라 보조 보정",
                                     "Калибровка с помощью камеры", "معايرة بمساعدة الكاميرا",
                                     "Kameraassistert kalibrering", "Kamera destekli kalibrasyon",
                                     "การปรับเทียบโดยใช้กล้องช่วย"]),
    # ---- The status menu's entry of the automatic touch area
    ("Automatic touch area", ["Automatischer Berührungsbereich", "Zone tactile automatique",
                              "Area di tocco automatica", "Área táctil automática", "Automatyczny obszar dotyku",
                              "Automatisk pekyta", "Automatisch aanraakgebied", "Área tátil automática",
                              "自動タッチエリア", "自動觸控區域", "自动触控区域", "자동 터치 영역",
                              "Автоматическая сенсорная область", "منطقة اللمس التلقائية",
                              "Automatisk berøringsområde", "Otomatik dokunma alanı", "พื้นที่สัมผัสอัตโนมัติ"]),
]

# The maintenance windows: the mounting panel, the laser-curtain window, the debug window and
# its tools (the coordinate window, the curtain test). Each row: English, then the languages of
# TRANSLATED, "|"-separated.
MAINTENANCE = """
Ceiling|Decke|Plafond|Soffitto|Techo|Sufit|Tak|Plafond|Teto|天井|天花板|天花板|천장|Потолок|السقف|Tak|Tavan|เพดาน
Desktop|Tisch|Bureau|Tavolo|Mesa|Biurko|Bord|Bureau|Secretária|デスク|桌面|桌面|책상|Стол|المكتب|Bord|Masa|โต๊ะ
ZAN curtain|ZAN-Vorhang|Rideau ZAN|Barriera ZAN|Cortina ZAN|Kurtyna ZAN|ZAN-ridå|ZAN-gordijn|Cortina ZAN|ZAN カーテン|ZAN 光幕|ZAN 光幕|ZAN 커튼|Завеса ZAN|ستارة ZAN|ZAN-gardin|ZAN perdesi|ม่าน ZAN
Vellitra curtain|Vellitra-Vorhang|Rideau Vellitra|Barriera Vellitra|Cortina Vellitra|Kurtyna Vellitra|Vellitra-ridå|Vellitra-gordijn|Cortina Vellitra|Vellitra カーテン|Vellitra 光幕|Vellitra 光幕|Vellitra 커튼|Завеса Vellitra|ستارة Vellitra|Vellitra-gardin|Vellitra perdesi|ม่าน Vellitra
Registers|Register|Registres|Registri|Registros|Rejestry|Register|Registers|Registos|レジスタ|暫存器|寄存器|레지스터|Регистры|السجلات|Registre|Yazmaçlar|รีจิสเตอร์
Switches|Schalter|Commutateurs|Interruttori|Interruptores|Przełączniki|Brytare|Schakelaars|Interruptores|スイッチ|開關|开关|스위치|Переключатели|المفاتيح|Brytere|Anahtarlar|สวิตช์
Region gains|Bereichsverstärkungen|Gains par zone|Guadagni per zona|Ganancias por zona|Wzmocnienia stref|Områdesförstärkningar|Gebiedsversterkingen|Ganhos por zona|領域ゲイン一覧|各區域增益|各区域增益|영역별 게인|Усиление по зонам|كسب المناطق|Områdeforsterkninger|Bölge kazançları|เกนตามพื้นที่
Command|Befehl|Commande|Comando|Comando|Polecenie|Kommando|Opdracht|Comando|コマンド|命令|命令|명령|Команда|الأمر|Kommando|Komut|คำสั่ง
Exposure time|Belichtungszeit|Temps d’exposition|Tempo di esposizione|Tiempo de exposición|Czas naświetlania|Exponeringstid|Belichtingstijd|Tempo de exposição|露光時間|曝光時間|曝光时间|노출 시간|Время экспозиции|زمن التعريض|Eksponeringstid|Pozlama süresi|เวลารับแสง
AD gain|AD-Verstärkung|Gain AD|Guadagno AD|Ganancia AD|Wzmocnienie AD|AD-förstärkning|AD-versterking|Ganho AD|ADゲイン|AD 增益|AD 增益|AD 게인|Усиление АЦП|كسب AD|AD-forsterkning|AD kazancı|เกน AD
AWB|Weißabgleich|Balance des blancs|Bilanciamento del bianco|Balance de blancos|Balans bieli|Vitbalans|Witbalans|Equilíbrio de brancos|ホワイトバランス|白平衡|白平衡|화이트 밸런스|Баланс белого|توازن اللون الأبيض|Hvitbalanse|Beyaz dengesi|สมดุลแสงขาว
SNR|Rauschabstand|Rapport signal/bruit|Rapporto segnale/rumore|Relación señal/ruido|Stosunek sygnału do szumu|Signal-brusförhållande|Signaal-ruisverhouding|Relação sinal/ruído|S/N比|訊噪比|信噪比|신호 대 잡음비|Сигнал/шум|نسبة الإشارة إلى الضوضاء|Signal/støy-forhold|Sinyal/gürültü oranı|อัตราส่วนสัญญาณต่อสัญญาณรบกวน
Main gain|Hauptverstärkung|Gain principal|Guadagno principale|Ganancia principal|Wzmocnienie główne|Huvudförstärkning|Hoofdversterking|Ganho principal|メインゲイン|主增益|主增益|주 게인|Основное усиление|الكسب الرئيسي|Hovedforsterkning|Ana kazanç|เกนหลัก
Fixed threshold|Fester Schwellwert|Seuil fixe|Soglia fissa|Umbral fijo|Stały próg|Fast tröskel|Vaste drempel|Limiar fixo|固定しきい値|固定閾值|固定阈值|고정 임계값|Фиксированный порог|عتبة ثابتة|Fast terskel|Sabit eşik|เกณฑ์คงที่
Dynamic percentage|Dynamischer Anteil|Pourcentage dynamique|Percentuale dinamica|Porcentaje dinámico|Procent dynamiczny|Dynamisk procentsats|Dynamisch percentage|Percentagem dinâmica|動的割合|動態百分比|动态百分比|동적 비율|Динамический процент|النسبة الديناميكية|Dynamisk prosent|Dinamik yüzde|เปอร์เซ็นต์แบบไดนามิก
Pixel threshold|Pixelschwellwert|Seuil de pixels|Soglia pixel|Umbral de píxeles|Próg pikseli|Pixeltröskel|Pixeldrempel|Limiar de píxeis|画素しきい値|像素閾值|像素阈值|픽셀 임계값|Порог пикселей|عتبة البكسل|Pikselterskel|Piksel eşiği|เกณฑ์พิกเซล
Dynamic minimum|Dynamisches Minimum|Minimum dynamique|Minimo dinamico|Mínimo dinámico|Minimum dynamiczne|Dynamiskt minimum|Dynamisch minimum|Mínimo dinâmico|動的最小値|動態最小值|动态最小值|동적 최솟값|Динамический минимум|الحد الأدنى الديناميكي|Dynamisk minimum|Dinamik en düşük|ค่าต่ำสุดแบบไดนามิก
Background frames|Hintergrundbilder|Images de fond|Fotogrammi di sfondo|Fotogramas de fondo|Klatki tła|Bakgrundsbilder|Achtergrondbeelden|Imagens de fundo|背景フレーム数|背景影格|背景帧|배경 프레임|Кадры фона|إطارات الخلفية|Bakgrunnsbilder|Arka plan kareleri|เฟรมพื้นหลัง
Photo exposure|Fotobelichtung|Exposition photo|Esposizione foto|Exposición de foto|Ekspozycja zdjęcia|Fotoexponering|Fotobelichting|Exposição de foto|フォト露光|拍照曝光|拍照曝光|사진 노출|Экспозиция снимка|تعريض الصورة|Fotoeksponering|Fotoğraf pozlaması|การรับแสงภาพถ่าย
Photo gain|Fotoverstärkung|Gain photo|Guadagno foto|Ganancia de foto|Wzmocnienie zdjęcia|Fotoförstärkning|Fotoversterking|Ganho de foto|フォトゲイン|拍照增益|拍照增益|사진 게인|Усиление снимка|كسب الصورة|Fotoforsterkning|Fotoğraf kazancı|เกนภาพถ่าย
Smoothing|Glättung|Lissage|Livellamento|Suavizado|Wygładzanie|Utjämning|Afvlakking|Suavização|スムージング|平滑化|平滑|스무딩|Сглаживание|التنعيم|Utjevning|Yumuşatma|การปรับให้เรียบ
Anti-IR|IR-Unterdrückung|Anti-IR|Anti-IR|Anti-IR|Tłumienie IR|IR-dämpning|IR-onderdrukking|Anti-IV|IR抑制|抗紅外線|抗红外|적외선 억제|Подавление ИК|مضاد الأشعة تحت الحمراء|IR-demping|IR bastırma|ป้องกันอินฟราเรด
Quantizer|Quantisierer|Quantificateur|Quantizzatore|Cuantificador|Kwantyzator|Kvantiserare|Kwantisator|Quantificador|量子化|量化器|量化器|양자화기|Квантователь|المُكمِّم|Kvantiserer|Nicemleyici|ตัวควอนไทซ์
Background removal|Hintergrundentfernung|Suppression du fond|Rimozione dello sfondo|Eliminación del fondo|Usuwanie tła|Bakgrundsborttagning|Achtergrondverwijdering|Remoção do fundo|背景除去|背景移除|背景去除|배경 제거|Удаление фона|إزالة الخلفية|Bakgrunnsfjerning|Arka plan kaldırma|การลบพื้นหลัง
Photo mode|Fotomodus|Mode photo|Modalità foto|Modo foto|Tryb zdjęć|Fotoläge|Fotomodus|Modo de foto|フォトモード|拍照模式|拍照模式|사진 모드|Режим снимка|وضع الصورة|Fotomodus|Fotoğraf modu|โหมดภาพถ่าย
Lens calibration|Objektivkalibrierung|Calibrage de l’objectif|Calibrazione obiettivo|Calibración de la lente|Kalibracja obiektywu|Objektivkalibrering|Lenskalibratie|Calibração da lente|レンズ補正|鏡頭校正|镜头校准|렌즈 보정|Калибровка объектива|معايرة العدسة|Objektivkalibrering|Lens kalibrasyonu|การปรับเทียบเลนส์
Shutter|Verschluss|Obturateur|Otturatore|Obturador|Migawka|Slutare|Sluiter|Obturador|シャッター|快門|快门|셔터|Затвор|الغالق|Lukker|Deklanşör|ชัตเตอร์
Exposure trigger|Belichtungsauslöser|Déclenchement de l’exposition|Trigger di esposizione|Disparador de exposición|Wyzwalacz ekspozycji|Exponeringsutlösare|Belichtingstrigger|Disparo da exposição|露光トリガー|曝光觸發|曝光触发|노출 트리거|Запуск экспозиции|مشغّل التعريض|Eksponeringsutløser|Pozlama tetikleyici|ทริกเกอร์การรับแสง
Region gain|Bereichsverstärkung|Gain par zone|Guadagno per zona|Ganancia por zona|Wzmocnienie strefy|Områdesförstärkning|Gebiedsversterking|Ganho por zona|領域ゲイン|區域增益|区域增益|영역 게인|Усиление зоны|كسب المنطقة|Områdeforsterkning|Bölge kazancı|เกนพื้นที่
Front|Frontprojektion|Projection avant|Proiezione frontale|Proyección frontal|Projekcja przednia|Frontprojektion|Frontprojectie|Projeção frontal|前面投影|正投|正投|전면 투사|Фронтальная проекция|إسقاط أمامي|Frontprojeksjon|Önden projeksiyon|ฉายด้านหน้า
Mask|Maske|Masque|Maschera|Máscara|Maska|Mask|Masker|Máscara|マスク|遮罩|遮罩|마스크|Маска|القناع|Maske|Maske|มาสก์
Send All|Alle senden|Tout envoyer|Invia tutto|Enviar todo|Wyślij wszystko|Skicka alla|Alles verzenden|Enviar tudo|すべて送信|全部傳送|全部发送|모두 보내기|Отправить все|إرسال الكل|Send alle|Tümünü gönder|ส่งทั้งหมด
Save|Speichern|Enregistrer|Salva|Guardar|Zapisz|Spara|Opslaan|Guardar|保存|儲存|保存|저장|Сохранить|حفظ|Lagre|Kaydet|บันทึก
Reset|Zurücksetzen|Réinitialiser|Ripristina|Restablecer|Resetuj|Återställ|Herstellen|Repor|リセット|重設|重置|초기화|Сбросить|إعادة التعيين|Tilbakestill|Sıfırla|รีเซ็ต
Preview|Vorschau|Aperçu|Anteprima|Vista previa|Podgląd|Förhandsvisning|Voorbeeld|Pré-visualização|プレビュー|預覽|预览|미리 보기|Просмотр|معاينة|Forhåndsvisning|Önizleme|แสดงตัวอย่าง
Regular|Normal|Normal|Normale|Normal|Zwykły|Normal|Normaal|Normal|通常|一般|常规|일반|Обычный|عادي|Normal|Normal|ปกติ
Camera|Kamera|Caméra|Fotocamera|Cámara|Kamera|Kamera|Camera|Câmara|カメラ|相機|相机|카메라|Камера|الكاميرا|Kamera|Kamera|กล้อง
Read Gain Table|Verstärkungstabelle lesen|Lire la table de gain|Leggi tabella guadagni|Leer tabla de ganancia|Odczytaj tabelę wzmocnień|Läs förstärkningstabell|Versterkingstabel lezen|Ler tabela de ganho|ゲイン表を読む|讀取增益表|读取增益表|게인 표 읽기|Прочитать таблицу усиления|قراءة جدول الكسب|Les forsterkningstabell|Kazanç tablosunu oku|อ่านตารางเกน
Gain table read into:|Verstärkungstabelle gelesen nach:|Table de gain lue dans :|Tabella guadagni letta in:|Tabla de ganancia leída en:|Tabela wzmocnień odczytana do:|Förstärkningstabellen läst till:|Versterkingstabel gelezen naar:|Tabela de ganho lida para:|ゲイン表の読み取り先:|增益表已讀取至：|增益表已读取至：|게인 표 읽기 완료:|Таблица усиления прочитана в:|تمت قراءة جدول الكسب إلى:|Forsterkningstabellen lest til:|Kazanç tablosu okundu:|อ่านตารางเกนไปยัง:
Gain table not read; no file was written.|Verstärkungstabelle nicht gelesen; keine Datei geschrieben.|Table de gain non lue ; aucun fichier n’a été écrit.|Tabella guadagni non letta; nessun file scritto.|Tabla de ganancia no leída; no se escribió ningún archivo.|Tabela wzmocnień nie została odczytana; nie zapisano pliku.|Förstärkningstabellen lästes inte; ingen fil skrevs.|Versterkingstabel niet gelezen; er is geen bestand geschreven.|Tabela de ganho não lida; nenhum ficheiro foi escrito.|ゲイン表を読み取れませんでした。ファイルは書き込まれていません。|未讀取增益表；未寫入任何檔案。|未读取增益表；未写入任何文件。|게인 표를 읽지 못했습니다. 파일이 기록되지 않았습니다.|Таблица усиления не прочитана; файл не записан.|لم تتم قراءة جدول الكسب؛ لم تتم كتابة أي ملف.|Forsterkningstabellen ble ikke lest; ingen fil ble skrevet.|Kazanç tablosu okunamadı; dosya yazılmadı.|ไม่ได้อ่านตารางเกน ไม่มีการเขียนไฟล์
Write Region Gain|Bereichsverstärkung schreiben|Écrire le gain par zone|Scrivi guadagno per zona|Escribir ganancia por zona|Zapisz wzmocnienie stref|Skriv områdesförstärkning|Gebiedsversterking schrijven|Escrever ganho por zona|領域ゲインを書き込む|寫入區域增益|写入区域增益|영역 게인 쓰기|Записать усиление зон|كتابة كسب المنطقة|Skriv områdeforsterkning|Bölge kazancını yaz|เขียนเกนพื้นที่
Write Gain Table|Verstärkungstabelle schreiben|Écrire la table de gain|Scrivi tabella guadagni|Escribir tabla de ganancia|Zapisz tabelę wzmocnień|Skriv förstärkningstabell|Versterkingstabel schrijven|Escrever tabela de ganho|ゲイン表を書き込む|寫入增益表|写入增益表|게인 표 쓰기|Записать таблицу усиления|كتابة جدول الكسب|Skriv forsterkningstabell|Kazanç tablosunu yaz|เขียนตารางเกน
Log Label|Protokollbeschriftung|Libellé du journal|Etichetta registro|Etiqueta del registro|Etykieta dziennika|Loggetikett|Logboeklabel|Etiqueta do registo|ログのラベル|記錄標籤|日志标签|로그 레이블|Метка журнала|تسمية السجل|Loggetikett|Günlük etiketi|ป้ายกำกับบันทึก
Laser Curtain|Laservorhang|Rideau laser|Barriera laser|Cortina láser|Kurtyna laserowa|Laserridå|Lasergordijn|Cortina laser|レーザーカーテン|雷射光幕|激光光幕|레이저 커튼|Лазерная завеса|الستارة الليزرية|Lasergardin|Lazer perdesi|ม่านเลเซอร์
Curtain Test|Vorhangtest|Test du rideau|Test barriera|Prueba de cortina|Test kurtyny|Ridåtest|Gordijntest|Teste da cortina|カーテンテスト|光幕測試|光幕测试|커튼 테스트|Проверка завесы|اختبار الستارة|Gardintest|Perde testi|ทดสอบม่าน
Send|Senden|Envoyer|Invia|Enviar|Wyślij|Skicka|Verzenden|Enviar|送信|傳送|发送|보내기|Отправить|إرسال|Send|Gönder|ส่ง
Stop|Stopp|Arrêter|Interrompi|Detener|Zatrzymaj|Stoppa|Stoppen|Parar|停止|停止|停止|중지|Стоп|إيقاف|Stopp|Durdur|หยุด
Label of the next calibration-log rows|Beschriftung der nächsten Zeilen des Kalibrierprotokolls|Libellé des prochaines lignes du journal de calibrage|Etichetta delle prossime righe del registro di calibrazione|Etiqueta de las próximas filas del registro de calibración|Etykieta kolejnych wierszy dziennika kalibracji|Etikett för nästa rader i kalibreringsloggen|Label van de volgende regels van het kalibratielogboek|Etiqueta das próximas linhas do registo de calibração|次のキャリブレーションログ行のラベル|下一筆校正記錄的標籤|下一条校准日志的标签|다음 보정 로그 행의 레이블|Метка следующих строк журнала калибровки|تسمية الصفوف التالية في سجل المعايرة|Etikett for de neste radene i kalibreringsloggen|Sonraki kalibrasyon günlüğü satırlarının etiketi|ป้ายกำกับของแถวถัดไปในบันทึกการปรับเทียบ
Outcome unknown: the device's replies could not be read while it was written to, so whether it took the new settings is not known. Please check them and try again.|Ergebnis unbekannt: Die Antworten des Geräts waren beim Schreiben nicht lesbar, daher ist nicht bekannt, ob es die neuen Einstellungen übernommen hat. Bitte prüfen Sie sie und versuchen Sie es erneut.|Résultat inconnu : les réponses de l'appareil étaient illisibles pendant l'écriture ; on ne sait donc pas s'il a pris les nouveaux réglages. Veuillez les vérifier et réessayer.|Esito sconosciuto: le risposte del dispositivo non erano leggibili durante la scrittura, quindi non si sa se abbia accettato le nuove impostazioni. Verificarle e riprovare.|Resultado desconocido: no se pudieron leer las respuestas del dispositivo mientras se escribía en él, por lo que no se sabe si aceptó los nuevos ajustes. Compruébelos e inténtelo de nuevo.|Wynik nieznany: podczas zapisu nie udało się odczytać odpowiedzi urządzenia, więc nie wiadomo, czy przyjęło nowe ustawienia. Sprawdź je i spróbuj ponownie.|Okänt resultat: enhetens svar kunde inte läsas medan den skrevs till, så det är inte känt om den tog de nya inställningarna. Kontrollera dem och försök igen.|Resultaat onbekend: de antwoorden van het apparaat waren tijdens het schrijven onleesbaar, dus het is niet bekend of het de nieuwe instellingen heeft overgenomen. Controleer ze en probeer het opnieuw.|Resultado desconhecido: não foi possível ler as respostas do dispositivo durante a escrita, pelo que não se sabe se aceitou as novas definições. Verifique-as e tente novamente.|結果不明：書き込み中にデバイスの応答を読み取れなかったため、新しい設定が反映されたかどうかは分かりません。設定を確認して、もう一度お試しください。|結果未知：寫入時無法讀取裝置的回覆，因此不知道裝置是否已接受新設定。請檢查後再試一次。|结果未知：写入时无法读取设备的回复，因此不知道设备是否已接受新设置。请检查后重试。|결과를 알 수 없음: 기록하는 동안 장치의 응답을 읽을 수 없어 새 설정이 적용되었는지 알 수 없습니다. 설정을 확인하고 다시 시도하십시오.|Результат неизвестен: ответы устройства во время записи не удалось прочитать, поэтому неизвестно, приняло ли оно новые настройки. Проверьте их и повторите попытку.|النتيجة غير معروفة: تعذرت قراءة ردود الجهاز أثناء الكتابة إليه، لذا لا يُعرف ما إذا كان قد أخذ الإعدادات الجديدة. يرجى التحقق منها والمحاولة مرة أخرى.|Ukjent resultat: enhetens svar kunne ikke leses mens det ble skrevet til den, så det er ikke kjent om den tok de nye innstillingene. Kontroller dem og prøv igjen.|Sonuç bilinmiyor: yazma sırasında cihazın yanıtları okunamadı, bu nedenle yeni ayarları alıp almadığı bilinmiyor. Lütfen ayarları denetleyip yeniden deneyin.|ไม่ทราบผลลัพธ์: ไม่สามารถอ่านการตอบกลับของอุปกรณ์ระหว่างการเขียนได้ จึงไม่ทราบว่าอุปกรณ์รับการตั้งค่าใหม่หรือไม่ โปรดตรวจสอบแล้วลองอีกครั้ง
"""
LENS_MODE = ["Objektivmodus", "Mode objectif", "Modalità obiettivo", "Modo de lente", "Tryb obiektywu",
             "Objektivläge", "Lensmodus", "Modo da lente", "レンズモード", "鏡頭模式", "镜头模式", "렌즈 모드",
             "Режим объектива", "وضع العدسة", "Objektivmodus", "Lens modu", "โหมดเลนส์"]
for _row in MAINTENANCE.strip().split("\n"):
    _cells = _row.split("|")
    TEXTS.append((_cells[0], _cells[1:]))
for _mode in (0, 1, 3):
    TEXTS.append(("Lens mode %d" % _mode, ["%s %d" % (word, _mode) for word in LENS_MODE]))

# ---- Localizable: the menu's title and the submenus' title, in the system's language.
MENU_TITLE_KEY = "Glintmesh25"
PRODUCT = "Glintmesh 25"
SETUP_WORD = {
    "en": "Setup", "de": "Einrichtung", "fr": "Configuration", "it": "Configurazione", "es": "Configuración",
    "pl": "Konfiguracja", "sv": "Inställning", "nl": "Configuratie", "pt-PT": "Configuração",
    "ja": "セットアップ", "zh-Hant": "設定程式", "zh-Hans": "设置程序", "ko": "설정", "ru": "Настройка",
    "ar": "الإعداد", "nb": "Oppsett", "tr": "Kurulum", "th": "การตั้งค่า",
}
SUB_MENU = {
    "en": "Sub Menu", "de": "Untermenü", "fr": "Sous-menu", "it": "Sottomenu", "es": "Submenú", "pl": "Podmenu",
    "sv": "Undermeny", "nl": "Submenu", "pt-PT": "Submenu", "ja": "サブメニュー", "zh-Hant": "子選單",
    "zh-Hans": "子菜单", "ko": "하위 메뉴", "ru": "Подменю", "ar": "قائمة فرعية", "nb": "Undermeny",
    "tr": "Alt menü", "th": "เมนูย่อย",
}


def newer_model_names():
    """The product name of every newer-model edition, as the menu's title key holds it."""
    names = editions.vq_plist()["AppNameType"]
    return sorted({names[e] for e in range(editions.EDITIONS) if editions.is_new(e)})


def string_table(code):
    column = None if code == "en" else TRANSLATED.index(code)
    table = {}
    for english, translations in TEXTS:
        if len(translations) != len(TRANSLATED):
            raise ValueError("%r: %d translations, %d wanted" % (english, len(translations), len(TRANSLATED)))
        if english in table:
            raise ValueError("%r twice" % english)
        table[english] = english if column is None else translations[column]
    for other, name in OWN_NAMES.items():
        table[other] = name
    return table


def localizable_table(code):
    table = {MENU_TITLE_KEY: "%s %s" % (PRODUCT, SETUP_WORD[code]), "Sub Menu": SUB_MENU[code]}
    for name in newer_model_names():
        table[" " + name] = "%s %s" % (name, SETUP_WORD[code])
    return table


def write(path, table):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        plistlib.dump(table, f, fmt=plistlib.FMT_XML, sort_keys=True)


def outputs():
    """Relative path -> table, for every file this script writes."""
    files = {}
    for code in LANGUAGES:
        files["%s.strings" % code] = string_table(code)
        files["%s.lproj/Localizable.strings" % code] = localizable_table(code)
    files["Localizable.strings"] = localizable_table("en")
    return files


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, "..", "setup", "resources")
    for relative, table in outputs().items():
        write(os.path.join(out, relative), table)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
