; DRIVES.COM - asks MSCDEX for the CD-ROM drives (INT 2Fh AX = 1500h) and prints
;   drives=N first=L:      (or "drives=0" when there is none)
; The return code is N.
;
; Build: nasm -f bin -o DRIVES.COM drives.asm

        bits 16
        cpu 8086
        org 100h

start:
        mov ax, 1500h
        xor bx, bx
        int 2Fh
        mov [count], bl
        mov [first], cl

        mov dx, msgDrives
        mov ah, 09h
        int 21h

        mov al, [count]                 ; N in decimal, one or two digits
        xor ah, ah
        mov cl, 10
        div cl                          ; AL = tens, AH = units
        mov [units], ah
        test al, al
        jz .units
        mov dl, al
        add dl, '0'
        mov ah, 02h
        int 21h
.units:
        mov dl, [units]
        add dl, '0'
        mov ah, 02h
        int 21h

        cmp byte [count], 0
        je .done
        mov dx, msgFirst                ; written with a handle, to stdout
        mov cx, msgFirstLength
        mov bx, 1
        mov ah, 40h
        int 21h
        mov dl, [first]
        add dl, 'A'
        mov ah, 02h
        int 21h
        mov dl, ':'
        mov ah, 02h
        int 21h
.done:
        mov dx, msgEnd
        mov ah, 09h
        int 21h
        mov al, [count]
        mov ah, 4Ch
        int 21h

msgDrives:      db 'drives=$'
msgFirst:       db ' first='
msgFirstLength  equ $ - msgFirst
msgEnd:         db 13, 10, '$'
count:          db 0
first:          db 0
units:          db 0
