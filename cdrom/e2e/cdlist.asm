; CDLIST.COM - prints the CD-ROM drives as MSCDEX reports them, one line per function:
;   count=NNNN first=L: cx=XXXX   1500h: BX, the drive CX names (only when BX is not 0),
;                                 and CX itself (1234h before the call)
;   letters= L: L:                150Dh: what the call wrote into 26 bytes of FFh, up to
;                                 the first byte left FFh
;   units= SS@NAME SS@NAME        1501h: each entry written into 130 bytes of FFh: its
;                                 subunit and the device name at the header it points to
;   header first=L: units=NN      bytes 14h (first drive, 1 = A:) and 15h of the header the
;                                 first entry points to
;   check= L: L:                  150Bh for drives A: to Z:: those answered with AX = 1
;                                 ("badsig" after any answer whose BX is not ADADh)
;   version=XXXX                  150Ch: BX
; A call that sets the carry adds " error=XXXX" (AX) to its line. Return code 0.
;
; Build: nasm -f bin -I cdrom/e2e/ -o CDLIST.COM cdlist.asm

%include "e2e.inc"

LIST_ENTRY      equ 5               ; 1501h: subunit, header offset, header segment
HEADER_NAME     equ 0Ah             ; device header: the 8-character device name
HEADER_FIRST    equ 14h             ; first CD-ROM drive, 1 = A:
HEADER_UNITS    equ 15h             ; number of CD-ROM drives
CHECK_SIGNATURE equ 0ADADh

main:
        ; 1500h: drive count and first drive
        mov ax, 1500h
        xor bx, bx
        mov cx, 1234h
        int 2Fh
        PRINT 'count='
        xchg ax, bx
        call print_hex16
        test ax, ax
        jz .cx
        PRINT ' first='
        mov al, cl
        call print_drive
.cx:
        PRINT ' cx='
        mov ax, cx
        call print_hex16
        call newline

        ; 150Dh: drive letters
        mov di, letters
        mov cx, 26
        mov al, 0FFh
        rep stosb
        mov ax, 150Dh
        mov bx, letters
        int 2Fh
        PRINT 'letters='
        call print_error_if_carry
        jc .list
        mov si, letters
        mov cx, 26
.letter:
        lodsb
        cmp al, 0FFh
        je .lettersDone
        PRINT ' '
        call print_drive
        loop .letter
.lettersDone:
        call newline

        ; 1501h: device list
.list:
        mov di, deviceList
        mov cx, 26 * LIST_ENTRY
        mov al, 0FFh
        rep stosb
        mov ax, 1501h
        mov bx, deviceList
        int 2Fh
        PRINT 'units='
        call print_error_if_carry
        jc .check
        mov si, deviceList
        mov cx, 26
.entry:
        mov al, [si]
        cmp al, 0FFh
        je .entriesDone
        PRINT ' '
        call print_hex8
        PRINT '@'
        push cx
        push ds
        mov dx, [si + 1]
        add dx, HEADER_NAME
        mov ds, [si + 3]
        mov cx, 8
        call write
        pop ds
        pop cx
        add si, LIST_ENTRY
        loop .entry
.entriesDone:
        call newline
        cmp byte [deviceList], 0FFh
        je .check
        PRINT 'header first='
        les di, [deviceList + 1]
        mov al, [es:di + HEADER_FIRST]
        dec al
        call print_drive
        PRINT ' units='
        mov al, [es:di + HEADER_UNITS]
        call print_hex8
        call newline

        ; 150Bh: drive check, A: to Z:
.check:
        PRINT 'check='
        xor cx, cx
.drive:
        mov ax, 150Bh
        xor bx, bx
        int 2Fh
        cmp bx, CHECK_SIGNATURE
        je .signed
        mov byte [badSignature], 1
.signed:
        cmp ax, 1
        jne .nextDrive
        PRINT ' '
        mov al, cl
        call print_drive
.nextDrive:
        inc cx
        cmp cx, 26
        jb .drive
        cmp byte [badSignature], 0
        je .checkDone
        PRINT ' badsig'
.checkDone:
        call newline

        ; 150Ch: version
        mov ax, 150Ch
        xor bx, bx
        int 2Fh
        PRINT 'version='
        mov ax, bx
        call print_hex16
        call newline
        mov al, 0
        jmp exit

badSignature:   db 0
letters:        times 26 db 0
deviceList:     times 26 * LIST_ENTRY db 0
